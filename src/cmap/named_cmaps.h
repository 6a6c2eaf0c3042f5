// CMaps by name: the Identity CMaps, and the files of the thread's resource folders.
#pragma once

#include <string_view>

#include "cmap/cmap.h"
#include "runtime/containers.h"

namespace zolf {

// Null when there is no such file or it is damaged. Each thread parses a file for itself, and again
// once every user of its CMap has released it. A name that was missing stays so for the thread,
// until PDCMapCacheFree.
Ref<PDCMap> PDCMapFindByName(std::string_view name);

// Raises kErrMissingCMap in place of null.
Ref<PDCMap> PDCMapByName(std::string_view name);

// The CMap from a collection's CIDs to UTF-16, or to host codes. Null when there is none.
Ref<PDCMap> PDCMapNewForOrdering(std::string_view collection, bool to_unicode);

// False for the predefined CMaps whose one-byte codes are half-width characters.
bool PDCMapIsUnlistedName(std::string_view name);

// Forgets the names that the thread found missing and, unless `keep`, those that it found.
void PDCMapCacheFree(bool keep);

}  // namespace zolf
