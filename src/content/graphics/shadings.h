// PDF shadings of the seven types (ISO 32000-1, 8.7.4.5), built from numbers, colour spaces,
// functions and mesh data. Only their type is ever read back.
#pragma once

#include <cstdint>

#include "content/graphics/color_spaces.h"

namespace zolf::gro {

class PDFShading : public PDFResource {
 public:
  PDFShading() = default;
  PDFShading(PDFDoc doc, CosObj obj) : PDFResource(doc, obj) {}
  // A new indirect dictionary. Throws PDFError(kErrInternal) for an invalid colour space.
  PDFShading(PDFDoc doc, int32_t shading_type, const PDFColorSpace& color_space);
  // The stream, which holds the mesh data, becomes the shading.
  PDFShading(PDFDoc doc, const PDFStream& stream, int32_t shading_type,
             const PDFColorSpace& color_space);

  // "Shading".
  KSAtom GetType() const override;
  // The atom of the type's class name, such as "PDFAxialShading"; KSAtomNull for another type.
  KSAtom GetSubtype() const override;

  // ShadingType is written before the colour space is checked.
  void SetTypeAndColorSpace(int32_t shading_type, const PDFColorSpace& color_space) const;
  // Setters skip what is empty, and say whether they wrote.
  bool SetFunction(const PDFFunctionList& functions) const;
  bool SetDomain(const PDFBoundList& bounds) const;
  bool SetExtend(bool start, bool end) const;
  bool SetMatrix(const PDFMatrix& matrix) const;
  bool SetBBox(const PDFBBox& box) const;
  void SetBackground(const float* values, int32_t n) const;
  bool SetAntiAlias(bool flag) const;
};

// Types 1 to 3.
PDFShading PDFFunctionShading(PDFDoc doc, const PDFColorSpace& color_space,
                              const PDFFunctionList& functions);
// x0, y0, x1, y1.
PDFShading PDFAxialShading(PDFDoc doc, const PDFColorSpace& color_space,
                           const PDFFunctionList& functions, const float coords[4]);
// x0, y0, r0, x1, y1, r1.
PDFShading PDFRadialShading(PDFDoc doc, const PDFColorSpace& color_space,
                            const PDFFunctionList& functions, const float coords[6]);

// Types 4 to 7, over a stream that already holds the mesh data. `last` is BitsPerFlag, or
// VerticesPerRow for a lattice (type 5).
PDFShading PDFMeshShading(PDFDoc doc, int32_t shading_type, const PDFColorSpace& color_space,
                          const PDFStream& stream, const PDFBoundList& decode,
                          int32_t bits_per_coordinate, int32_t bits_per_component, int32_t last);

}  // namespace zolf::gro
