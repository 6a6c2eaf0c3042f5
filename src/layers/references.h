// Finding the places where content is tied to optional content.
#pragma once

#include "layers/properties.h"

namespace zolf {

// The /OC of an XObject or annotation, or an entry of a resource dictionary's /Properties.
struct OCReference {
  PDOCMD membership;
  CosDict holder;
  CosName key;
};

// Returns whether to go on.
using OCReferenceVisitor = FunctionRef<bool(const OCReference&)>;

// In the page's resources and its annotations, less the appearances of those that are hidden.
void ForEachReferenceOfPage(OCProperties& properties, CosDict page, OCReferenceVisitor visit);
// Of all pages and all appearances. Every membership that is found has a record afterwards.
Vector<OCReference> ReferencesOfDocument(OCProperties& properties);

// The groups of a membership's list and expression, each once.
Vector<PDOCG> GroupsNamedBy(const _t_PDOCMD& membership);

}  // namespace zolf
