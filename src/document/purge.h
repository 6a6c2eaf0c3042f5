// Giving back, when memory runs short, what documents can work out again.
#pragma once

#include <cstddef>

#include "zolf/document.h"

namespace zolf {

// Drops the drawing content of the pages that are not being drawn and, if that freed anything,
// the resources that it used. Returns whether it did.
bool PurgeDrawingCaches(PDDoc doc);

// Register and unregister this thread's procedures with the memory layer.
void RegisterDocumentPurgeProcs();
void UnregisterDocumentPurgeProcs();

}  // namespace zolf
