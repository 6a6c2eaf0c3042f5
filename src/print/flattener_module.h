// The flattener's port library, libPlexan.so: loaded from the library's own folder (or taken
// where the host has loaded it already) on the flattener's first start, and unloaded by its last
// stop.
#pragma once

#include <cstdint>
#include <string>

namespace zolf::print {

// Gives what the module's start entry gives for the two values, or 0 when there is no module or
// no start entry.
uint32_t ZolfLoadPlexan(void* client, void* tables);
// After ZolfLoadPlexan gave 0: the module's file name, the places it was sought and why it failed.
std::string PlexanLoadFailure();
// Calls the module's stop entry and unloads it; nothing when it is not loaded.
void ZolfUnloadPlexan();

}  // namespace zolf::print
