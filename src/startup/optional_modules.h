// Modules that are used when they lie beside the library, and are not missed when they do not.
#pragma once

#include "zolf/base.h"

namespace zolf::startup {

// Gives kErrInternal only when the module is there and refuses to start.
KSErrorCode ZolfLoadOstrel(void* base_client);
void ZolfUnloadOstrel();

// The flattener's port. Gives what its start entry gives for the two values, or 0 without one.
uint32_t ZolfLoadPlexan(void* first, void* second);
void ZolfUnloadPlexan();

}  // namespace zolf::startup
