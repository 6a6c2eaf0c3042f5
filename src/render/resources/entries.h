// Reading the numbers, rectangles and matrices of resource dictionaries. Each function raises the
// Cos layer's error for a value of the wrong type or length.
#pragma once

#include <array>

#include "cos/objects/utilities.h"
#include "graphics/model/function.h"
#include "graphics/model/geometry.h"

namespace zolf {

template <size_t kCount>
std::array<float, kCount> ReadFloats(CosValue array) {
  std::array<float, kCount> numbers;
  CosArrayGetFloats(array, numbers);
  return numbers;
}
template <size_t kCount>
std::array<float, kCount> ReadFloatsOr(CosValue array, std::array<float, kCount> absent) {
  return array ? ReadFloats<kCount>(array) : absent;
}
Vector<float> ReadFloats(CosValue array, size_t count);

// Nothing unless the value is an array of pairs of numbers.
std::optional<Vector<vexel::Interval>> FindIntervals(CosValue array);

vexel::Rect ReadRect(CosValue array);
// The dictionary's /Matrix or the identity. Raises `singular` for one that has no inverse.
vexel::Matrix ReadMatrix(CosDict dict, KSErrorCode singular);
// Raises `wrong` if the dictionary has another /Type.
void CheckType(CosDict dict, KSAtom type, KSErrorCode wrong);

}  // namespace zolf
