// Colour spaces and functions read from PDF objects for colour conversion: strictly, keeping
// their whole structure, and raising a content error for a malformed one rather than repairing
// it. Reading never changes the document.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"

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

// A function dictionary or stream of type 0, 2, 3 or 4. Raises kErrBadFunction for a malformed
// one, and for functions nested past limits::kColorResourceDepth.
Ref<const vexel::Function> ReadFunction(CosValue object);

}  // namespace zolf::color_conversion
