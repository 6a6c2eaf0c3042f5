// Moving a document onto the file that it was just saved to.
#pragma once

#include "cos/writing/save_context.h"

namespace zolf {

// Reads into memory all that the document has only in its file, so that it can be overwritten.
void DetachAllFromFile(CosFileContext& source);
// The same for the objects that a full save did not write, but that will live on.
void DetachSurvivors(SaveContext& context);

// From now on the document reads from `file`, and counts as unchanged.
void AdoptSavedFile(SaveContext& context, KSFile file);

}  // namespace zolf
