// Colour spaces handed between PDF objects and the graphics library, both ways.
#pragma once

#include "content/graphics/color_spaces.h"
#include "graphics/model/color_space.h"

namespace zolf::gro {

// The graphics library's space for a PDF one; null for Pattern, for families it does not know,
// and where the entries do not make a space. Raises kErrImageParse for an Indexed space whose
// highest index is not 0 to 255.
Ref<const vexel::ColorSpace> MakeVexelColorSpace(const PDFColorSpace& space);
// A new PDF colour space in `doc`; empty for a null space.
PDFColorSpace PDFColorSpaceFromVexel(PDFDoc doc, const Ref<const vexel::ColorSpace>& space);
// The tint transform of a Separation `space` that has none of its own: an exponential function
// from no ink (white, no CMYK ink, or the lightest Lab colour) to the alternate colour at full
// tint, written with the alternate's number of components.
PDFFunction PDFDefaultSeparationTint(PDFDoc doc, const vexel::ColorSpace& space);
// The profile's ICC data as a new stream, compressed.
PDFStream PDFICCStreamFromVexelProfile(PDFDoc doc, const kce::Profile& profile);

// The same for Cos objects. A name or a direct array needs no document. Each raises what the
// model throws.
Ref<const vexel::ColorSpace> MakeVexelColorSpaceFromCos(CosObj space);
// The null object for a null space.
CosObj CosColorSpaceFromVexel(CosDoc doc, const vexel::ColorSpace* space);

}  // namespace zolf::gro
