// The way back from content to its elements (ISO 32000-1, 14.7.4.4). An object's /StructParent is
// the key of its element; the /StructParents of a page or stream is that of an array of elements,
// indexed by marked-content identifier.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"

namespace zolf {

// `key_name` is StructParent or StructParents. Null if anything on the way is missing.
CosValue FindParentTreeEntry(CosDict holder, KSAtom key_name);
// Null without such a key; one that leads nowhere raises kErrBadStructure.
CosObj PDSGetParentTreeEntry(CosObj holder, KSAtom key_name);

// Makes the tree if the root has none, and returns the value's new key.
int32_t PDSParentTreeAppend(CosObj object_of_document, CosObj value);
// Removes the holder's key and its entry.
void DropParentTreeEntry(CosDict holder, KSAtom key_name);
// Makes `element` the parent of an object, under the key that it has if there is one.
void SetObjectParent(CosDict object, CosDict element);

// Raises kErrBadStructure unless the page or stream has one.
CosArray ParentArrayOf(CosDict owner);
// Does nothing unless `element` is the parent.
void ClearMarkedContentParent(CosDict owner, int32_t mcid, CosDict element);
void DropParentArrayIfUnused(CosDict owner);

}  // namespace zolf
