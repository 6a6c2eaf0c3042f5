// Giving back, when memory runs short, what documents can work out again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zolf/document.h"

namespace zolf {

// Drops the drawing content of the pages that are not being drawn and, if that freed anything,
// the resources that it used. Returns whether it did.
bool PurgeDrawingCaches(PDDoc doc);

// Drops the drawing content that only its page holds, and unbinds the records that nobody holds,
// so that the next use of such a page reads it again. Returns whether any content was dropped.
bool PDDocPurgePages(PDDoc doc);
// As PDDocPurgePages and then, if that dropped anything, the resources that the content used.
void PurgeIdlePages(PDDoc doc);

// Gives back what the thread's open documents can rebuild, one document after the other, until
// the memory figure has grown by `wanted` bytes or every document has been purged. Returns the
// growth.
uint64_t PDPurgeMemory(uint64_t wanted);

// Register and unregister this thread's procedures with the memory layer.
void RegisterDocumentPurgeProcs();
void UnregisterDocumentPurgeProcs();

}  // namespace zolf
