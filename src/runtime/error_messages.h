// The procedure that turns error codes into messages, which a thread can replace.
#pragma once

#include "zolf/exception.h"

namespace zolf {

using KSErrorStringProc = const char* (*)(KSErrorCode code, char* buffer, int32_t size);

// The library's own procedure. `size` is at least 1.
const char* ZolfErrorString(KSErrorCode code, char* buffer, int32_t size);

void KSSetErrorStringProc(KSErrorStringProc proc);

}  // namespace zolf
