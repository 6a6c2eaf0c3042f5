// Finds the file of a CMap in the thread's resource folders.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// The path of the first file whose /CMapName is this name; in the host's folders alone unless
// the system's may be looked through too.
std::optional<String> KSCMapFindFile(std::string_view name, bool system_folders = true);

// The whole file; none when there is none or it cannot be read.
std::optional<Bytes> KSCMapReadByName(std::string_view name);

// The /CMapName that the start of a CMap's text states; empty when it states none.
std::string_view KSCMapReadCMapName(std::string_view text);

// Forgets what the thread has seen in the folders, so that files added since are found.
void KSCMapNameCacheFree();

}  // namespace zolf
