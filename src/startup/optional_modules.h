// Modules that are used when they lie beside the library, and are not missed when they do not.
#pragma once

#include <string>

#include "zolf/base.h"

namespace zolf::startup {

// Gives kErrInternal only when the module is there and refuses to start; it is then unloaded.
KSErrorCode ZolfLoadOstrel(void* base_client);
// The same for the module in `folder`, in place of the library's own.
KSErrorCode ZolfLoadOstrelFrom(const std::string& folder, void* base_client);
void ZolfUnloadOstrel();

}  // namespace zolf::startup
