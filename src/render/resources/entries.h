// Reading the numbers, rectangles, matrices and data of resources. Each function raises the
// Cos layer's error for a value of the wrong type or length.
#pragma once

#include <array>

#include "cos/objects/utilities.h"
#include "graphics/model/function.h"
#include "graphics/model/geometry.h"

namespace zolf {

// Fills `numbers`. An array that is missing counts as too short.
void ReadFloats(CosValue array, std::span<float> numbers);
template <size_t kCount>
std::array<float, kCount> ReadFloats(CosValue array) {
  std::array<float, kCount> numbers;
  ReadFloats(array, numbers);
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
// Raises kErrWrongOperandType for a stream whose /Length is negative: its data, which the
// graphics library would take, are not used.
void CheckDataLength(CosStream stream);
// Up to `size` decoded bytes; the rest of the stream is not decoded.
Bytes ReadLeadingData(CosStream stream, size_t size);
// All of them, after CheckDataLength. Raises kErrTooComplex when there are more than a resource
// may have.
Bytes ReadResourceData(CosStream stream);

// Raises `wrong` if the dictionary has another /Type.
void CheckType(CosDict dict, KSAtom type, KSErrorCode wrong);

}  // namespace zolf
