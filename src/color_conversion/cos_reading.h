// Colour spaces and functions read from PDF objects for colour conversion: strictly, keeping
// their whole structure, and raising a content error for a malformed one rather than repairing
// it. Reading never changes the document.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"
#include "graphics/model/shading.h"

namespace zolf::color_conversion {

// The spaces that a conversion run has read, by their objects: equal direct arrays share one.
class ColorSpaceCache {
 public:
  Ref<const vexel::ColorSpace> Find(CosValue object) const;
  void Add(CosValue object, Ref<const vexel::ColorSpace> space);

 private:
  Vector<std::pair<CosObj, Ref<const vexel::ColorSpace>>> entries_;
};

// Null for names and families that the conversion does not read (Pattern, say). Raises
// kErrBadColorSpace, kErrValueOutOfRange, kErrBadArrayLength, kErrWrongOperandType,
// kErrExpectedColorSpaceEnd, kErrTooManyComponents or kErrArrayBounds for a malformed space, and
// kErrBadColorSpace for spaces nested past limits::kColorResourceDepth.
Ref<const vexel::ColorSpace> ReadColorSpace(CosValue object, ColorSpaceCache& cache);

// A shading dictionary or stream (ISO 32000-1, 8.7.4.5), its space read through the cache.
// Raises kErrWrongOperandType for a ShadingType outside 1 to 9, kErrBadShading for functions,
// coordinates or meshes that do not fit together, and kErrValueOutOfRange for mesh sizes of no
// meaning, beside what reading the space and functions raises.
Ref<const vexel::Shading> ReadShading(CosValue object, ColorSpaceCache& cache);

// A function dictionary or stream of type 0, 2, 3 or 4. Raises kErrBadFunction for a malformed
// one, and for functions nested past limits::kColorResourceDepth.
Ref<const vexel::Function> ReadFunction(CosValue object);

}  // namespace zolf::color_conversion
