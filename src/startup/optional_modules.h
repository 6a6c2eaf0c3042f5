// Modules that are used when they lie beside the library, and are not missed when they do not.
#pragma once

#include "zolf/base.h"

namespace zolf::startup {

// Gives kErrInternal only when the module is there and refuses to start.
KSErrorCode ZolfLoadOstrel(void* base_client);
void ZolfUnloadOstrel();

}  // namespace zolf::startup
