// How many objects refer to each indirect resource, for those who would change one in place.
#pragma once

#include <cstdint>

#include "zolf/document.h"
#include "zolf/progress.h"

namespace zolf {

// Walks the document once. Afterwards a page is walked again whenever its contents change.
void PDDocBuildReferenceMap(PDDoc doc, KSProgressMonitor monitor, void* monitor_data);
uint32_t PDDocGetReferenceMapState(PDDoc doc);
// 0 until the map is built.
uint32_t PDDocCountReferences(PDDoc doc, uint32_t object_number);

}  // namespace zolf
