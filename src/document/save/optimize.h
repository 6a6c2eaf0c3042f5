// What a save can do to make a document smaller. Both use the record's monitor and cancel
// procedure.
#pragma once

#include "zolf/save.h"

namespace zolf {

// Points resource entries that name equal objects at the first of them.
void PDDocRemoveDuplicateResources(PDDoc doc, const PDDocSaveParams& params);

// Replaces content streams that are not Flate-encoded by their decoded bytes, for the writer to
// compress. Pages that share a long stream go on sharing one.
void PDDocConsolidateBackgrounds(PDDoc doc, const PDDocSaveParams& params);

}  // namespace zolf
