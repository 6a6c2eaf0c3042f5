// Type 3 fonts without resources of their own: before content is read, each such font of its
// resources gets a Resources dictionary of what its glyph procedures name, taken from the
// resources of the content that uses it.
#pragma once

#include "cos/objects/views.h"

namespace zolf {

// Changes the document: the fonts repaired get a new indirect Resources entry. A glyph procedure
// that cannot be read ends its own scan, quietly.
void PDERepairType3Resources(CosDict resources);

}  // namespace zolf
