// The procedure that turns error codes into messages, which a thread can replace.
#pragma once

#include <string_view>

#include "zolf/exception.h"

namespace zolf {

using KSErrorStringProc = const char* (*)(KSErrorCode code, char* buffer, int32_t size);

// The library's own procedure. `size` is at least 1.
const char* ZolfErrorString(KSErrorCode code, char* buffer, int32_t size);

void KSSetErrorStringProc(KSErrorStringProc proc);

// Registers a message of known length (without its terminator) and returns its code.
KSErrorCode RegisterErrorMessage(uint16_t severity, std::string_view message);

}  // namespace zolf
