/*
 * Turns Cos values into floats, intervals, rectangles, matrices and bytes for the readers of
 * resources. Fixed runs of numbers go through the span form of ReadFloats, and stream data through
 * ReadLeadingData, so their errors are raised in one place.
 */
#include "render/resources/entries.h"

#include "cos/streams/stream_access.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {

void ReadFloats(CosValue array, std::span<float> numbers) {
  Require(array, kErrArrayBounds);
  CosArrayGetFloats(array, numbers);
}

Vector<float> ReadFloats(CosValue array, size_t count) {
  Vector<float> numbers(count);
  ReadFloats(array, numbers);
  return numbers;
}

std::optional<Vector<vexel::Interval>> FindIntervals(CosValue value) {
  const CosArray array = value;
  // An empty array gives an empty list, not nullopt. The order within a pair is left to the
  // caller; ReadIccBased checks it.
  if (!array || array.size() % 2 != 0) return std::nullopt;
  Vector<vexel::Interval> intervals;
  for (int32_t i = 0; i < array.size(); i += 2) {
    const std::optional<double> first = array[i].AsNumber(), second = array[i + 1].AsNumber();
    if (!first || !second) return std::nullopt;
    intervals.push_back({static_cast<float>(*first), static_cast<float>(*second)});
  }
  return intervals;
}

vexel::Rect ReadRect(CosValue array) {
  const auto [x0, y0, x1, y1] = ReadFloats<4>(array);
  return vexel::Rect::Between({x0, y0}, {x1, y1});
}

vexel::Matrix ReadMatrix(CosDict dict, KSErrorCode singular) {
  const auto [a, b, c, d, e, f] = ReadFloatsOr<6>(dict.Get(atoms::Matrix), {1, 0, 0, 1, 0, 0});
  const vexel::Matrix matrix{a, b, c, d, e, f};
  // [1 0 0 0 0 0] raises, for example: its determinant is 1 × 0 − 0 × 0 = 0.
  Require(matrix.Inverse(), singular);
  return matrix;
}

void CheckDataLength(CosStream stream) {
  Require(stream.FindInt64(atoms::Length).value_or(0) >= 0, kErrWrongOperandType);
}

Bytes ReadLeadingData(CosStream stream, size_t size) {
  const StmPtr reader = CosStreamOpenInternal(stream);
  Bytes data;
  reader->ReadAll(data, size);
  // After other read errors the bytes got so far are returned, so callers that need a full length
  // must check it, as ReadIndexed does.
  if (IsPassingError(reader->error())) Raise(reader->error());
  return data;
}

Bytes ReadResourceData(CosStream stream) {
  CheckDataLength(stream);
  // The one byte over the limit tells a stream that is too long from one that just fits.
  Bytes data = ReadLeadingData(stream, limits::kResourceDataBytes + 1);
  Require(data.size() <= limits::kResourceDataBytes, kErrTooComplex);
  return data;
}

void CheckType(CosDict dict, KSAtom type, KSErrorCode wrong) {
  Require(!dict.Has(atoms::Type) || dict.HasName(atoms::Type, type), wrong);
}

}  // namespace zolf
