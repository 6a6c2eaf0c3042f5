// What is attached to an element: attribute objects, classes (ISO 32000-1, 14.7.5) and associated
// files (ISO 32000-2, 14.13).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "zolf/structure.h"

namespace zolf {

// An attribute object or the name of a class, with the element's revision as of its addition.
struct RevisedValue {
  CosValue value;
  int32_t revision = 0;
};
// The element's /A or /C. In an array, only dictionaries or only names count.
Vector<RevisedValue> RevisedValuesOf(CosDict element, KSAtom key);

// Function-table entries.
int32_t PDSElementGetNumAssociatedFiles(PDSElement element);
// Null out of range.
CosObj PDSElementGetAssociatedFile(PDSElement element, int32_t index);
KSBool PDSElementHasAssociatedFile(PDSElement element, CosObj file_spec);
void PDSElementAddAssociatedFile(PDSElement element, CosObj file_spec);
void PDSElementRemoveAssociatedFile(PDSElement element, CosObj file_spec);
void PDSElementRemoveAllAssociatedFiles(PDSElement element);

}  // namespace zolf
