// Choosing the objects that a save packs into object streams (ISO 32000-1, 7.5.7).
#pragma once

#include "values/progress.h"
#include "zolf/cos.h"

namespace zolf {

// Files objects into collections by kind, so that what is read together is stored together. Without
// `all_trees`, only the logical structure is filed.
void PDDocSaveCompressed(CosDoc doc, bool all_trees, KSProgressMonitorC& monitor);

}  // namespace zolf
