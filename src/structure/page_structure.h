// The share of a page in the structure tree.
#pragma once

#include "cos/objects/views.h"
#include "zolf/page.h"

namespace zolf {

// The page, its annotations and its XObjects at any depth, as far as they have a key of the parent
// tree.
Vector<CosDict> KeyedObjectsOfPage(CosDict page);
// The elements that those keys lead to, each once.
Vector<CosDict> ParentsOf(const Vector<CosDict>& keyed_objects);

KSBool PDSPageHasStructure(PDPage page);

// Takes the content of pages out of the tree, and with it the elements that are left empty, except
// those at the top level.
void PDSStructTreeRemovePages(PDDoc doc, int32_t first, int32_t count);

}  // namespace zolf
