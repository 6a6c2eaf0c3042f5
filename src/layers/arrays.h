// Editing the arrays in which configurations and memberships name groups.
#pragma once

#include <span>

#include "cos/objects/views.h"
#include "layers/properties.h"

namespace zolf {

// Visits `root` and then the arrays at any depth inside it, each once, while `visit` says to go on.
// It may change the array that it is given. Returns whether the walk reached its end.
bool ForEachNestedArray(CosArray root, FunctionRef<bool(CosArray)> visit);

// These do nothing unless they are given an array.
void RemoveAll(CosArray array, CosValue element);
void ReplaceAll(CosArray array, CosValue element, CosValue replacement);

// Makes the array under `key` if it is missing.
void AppendUnlessPresent(CosDict holder, KSAtom key, CosValue element);

// A direct array of the groups' dictionaries, or null if there are none. Raises
// kErrDifferentDocuments for a group of another document.
CosArray NewGroupArray(const OCProperties& properties, std::span<const PDOCG> groups);

}  // namespace zolf
