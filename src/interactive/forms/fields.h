// Reading the tree of form fields (ISO 32000-1, 12.7.3).
#pragma once

#include <optional>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf {

bool IsWidget(CosDict dict);

// The dictionary and then its parents. Raises kErrBadObject if they loop or are too many.
Vector<CosDict> FieldAndAncestors(CosDict field);
// The field that a widget without a name belongs to; anything with a name itself.
CosDict NamedField(CosDict field_or_widget);
// The entry of the dictionary, or of its nearest ancestor that has it.
CosValue InheritedEntry(CosDict field, KSAtom key);

// Names are Unicode, so that the encodings of their parts do not matter.
std::optional<U16String> PartialName(CosDict field);
// The full name of `field`, whose parent has the full name `parent`.
std::optional<U16String> ExtendName(const std::optional<U16String>& parent, CosDict field);
// Nothing if neither the dictionary nor any ancestor has a name.
std::optional<U16String> FullName(CosDict field);

// The fields and widgets of a form, in the order in which the table of fields would walk them had
// it met them all, from the first.
Vector<CosDict> ListFields(CosDict form);

}  // namespace zolf
