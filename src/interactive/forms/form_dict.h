// The interactive form dictionary (ISO 32000-1, 12.7.2).
#pragma once

#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf {

// Whether it has a list of fields, and is not of a draft version of the format.
bool FormIsValidDict(CosDict form);
// The document's form. One that is missing or not valid is made so, with a default appearance.
CosDict FormMakeDict(PDDoc doc);
// Records that a widget had to be hidden.
void FormMarkWarned(CosDict form);

}  // namespace zolf
