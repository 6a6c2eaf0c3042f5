// Colour spaces and functions written back into a document as PDF objects after a conversion:
// the counterpart of cos_reading.h. Entries at their PDF defaults are left out, and data is
// compressed with FlateDecode.
#pragma once

#include <array>

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"

namespace zolf::color_conversion {

// An indirect array, or a name for a device space; the null object for a family that has no
// PDF form. Raises what writing the tint transform raises.
CosValue WriteColorSpace(CosDoc doc, const vexel::ColorSpace& space);

// Puts into an ICCBased stream's dictionary what a Lab profile needs beside its data: the Range
// of the space's values, which the PDF default of [0 1] would clip, and a Lab alternate relative
// to the profile's white point (ISO 32000-1, 8.6.5.5), for a reader that cannot use the profile.
void PutLabProfileEntries(CosDoc doc, CosDict dict, const vexel::ColorSpace& space);

// An indirect dictionary for types 2 and 3, a stream for types 0 and 4. Raises kErrBadFunction
// for a function that has no PDF form.
CosValue WriteFunction(CosDoc doc, const vexel::Function& function);

// Whether a matrix [a b c d e f] is the identity to within 2^-19 in each element, so that a
// written shading can leave its Matrix out.
bool IsIdentityMatrix(const std::array<double, 6>& matrix);

}  // namespace zolf::color_conversion
