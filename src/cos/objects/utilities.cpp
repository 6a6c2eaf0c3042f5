/*
 * Converts between objects and plain values: names, numbers, rectangles, matrices and typed
 * dictionary entries, and compares objects by content. Numbers are read either through the C
 * readers, such as CosFixedValue, or through CosNumberToFixedSaturating, which rectangles and
 * integers wanted as reals use. The dictionary getters tell of an absent entry in their result
 * instead of raising. CosObjEqualValue walks nested arrays itself and leaves pairs of other
 * objects to SameValue. Nothing is kept between calls.
 */
#include "cos/objects/utilities.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cos/objects/body_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr int32_t kRectangleSize = 4;

// Writes exactly sizeof(T) bytes to an untyped place, so the caller's variable must have the type
// that goes with the requested CosType. The 0 returned is CosDictGetTyped's sign of success.
template <typename T>
int32_t Store(void* place, T value) {
  std::memcpy(place, &value, sizeof value);
  return 0;
}

bool SameBytes(CosObj a, CosObj b) {
  // Both bodies stay held until the comparison ends, since bytes() gives views into them.
  const HeldBody first(a);
  const HeldBody second(b);
  return first->bytes() == second->bytes();
}

// For two objects of one type, other than arrays, that are not identical.
bool SameValue(CosValue a, CosValue b) {
  switch (a.Type()) {
    case kCosInteger:
      return a.AsInt64() == b.AsInt64();
    case kCosReal:
      // Reals are compared as KSFixed, so two that differ by less than its precision count as
      // equal.
      return CosFixedValue(a) == CosFixedValue(b);
    case kCosBoolean:
      return a.AsBool() == b.AsBool();
    case kCosString:
      return SameBytes(a, b);
    default:
      // Names, dictionaries and streams get here only after CosObjEqual has told them apart, so
      // they differ.
      return false;
  }
}

}  // namespace

CosObj CosNewNameOrNameArray(CosDoc doc, std::span<const KSAtom> names) {
  if (names.size() == 1) return CosValue::Name(names[0]);
  // No names at all gives an empty array, not null.
  const CosArray array = CosArray::New(doc);
  for (const KSAtom name : names) array.Append(CosValue::Name(name));
  return array;
}

KSFixed CosNumberToFixedSaturating(CosObj number) {
  const std::optional<double> value = CosValue(number).AsNumber();
  if (!value) RaiseExpected(kCosReal);
  return KSDoubleToFixed(*value);
}

int32_t CosNonNegIntegerValue(CosObj number) {
  const int32_t value = CosIntegerValue(number);
  Require(value >= 0, kErrCosNumberOutOfRange);
  return value;
}

void CosArrayGetFixeds(CosObj array, std::span<KSFixed> numbers) {
  // Entries past the array's end keep what they had: an array of 3 read into a span of 4 leaves
  // the last one untouched.
  const size_t count = std::min<size_t>(numbers.size(), CosArrayLength(array));
  for (size_t i = 0; i < count; ++i) numbers[i] = CosFixedValue(CosArray(array)[i]);
}

void CosArrayGetFloats(CosObj array, std::span<float> numbers) {
  Require(std::cmp_equal(CosArrayLength(array), numbers.size()), kErrArrayBounds);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = CosFloatValue(CosArray(array)[i]);
}

bool CosDictGetFixedMatrix(CosObj dict, KSAtom key, KSFixedMatrix* matrix) {
  CosObj array = kCosNullObj;
  if (!CosDictGetValue(dict, key, &array)) return false;
  // Elements after the sixth are ignored. The matrix is left as it was if the key is absent.
  const auto at = [&](int32_t index) { return CosFixedValue(CosArrayGet(array, index)); };
  *matrix = {at(0), at(1), at(2), at(3), at(4), at(5)};
  return true;
}

bool CosDictGetRect(CosObj dict, KSAtom key, KSFixedRect* rect) {
  *rect = {};
  CosObj array = kCosNullObj;
  if (!CosDictGetValue(dict, key, &array)) return false;
  Require(CosArrayLength(array) == kRectangleSize, kErrInvalidObject);
  // The array runs left, bottom, right, top, so [10 20 110 220] gives left 10, top 220, right 110
  // and bottom 20. CosDictPutFixedRect writes the same order.
  const auto at = [&](int32_t index) { return CosNumberToFixedSaturating(CosArray(array)[index]); };
  *rect = {.left = at(0), .top = at(3), .right = at(2), .bottom = at(1)};
  return true;
}

void CosDictPutFixedRect(CosDoc doc, CosObj dict, KSAtom key, const KSFixedRect& rect) {
  const double numbers[] = {KSFixedToDouble(rect.left), KSFixedToDouble(rect.bottom),
                            KSFixedToDouble(rect.right), KSFixedToDouble(rect.top)};
  CosDict(dict).Put(key, CosArray::NewNumbers(doc, numbers));
}

void CosDictInlineLength(CosObj dict) {
  const CosValue length = CosDictGet(dict, atoms::Length);
  // A direct length, or one that is not an integer, is left alone. The former indirect object is
  // not destroyed, as others may refer to it.
  if (length.IsIndirect() && length.IsInteger()) {
    CosDict(dict).PutInt(atoms::Length, *length.AsInt64());
  }
}

int32_t CosDictGetTyped(CosObj dict, KSAtom key, CosType type, void* value) {
  CosValue found;
  // If the lookup raises, `found` stays null and is then treated like an absent key.
  Try([&] { found = CosDict(dict).Find(key).value_or(CosValue()); });
  // Has to come before the type test, which would turn an integer away when a real is wanted.
  if (type == kCosReal && found.IsInteger()) return Store(value, CosNumberToFixedSaturating(found));
  if (found.Type() != type) return 1;
  switch (type) {
    case kCosInteger:
      return Store(value, CosIntegerValue(found));
    case kCosReal:
      return Store(value, CosFixedValue(found));
    case kCosBoolean:
      return Store(value, CosBooleanValue(found));
    case kCosName:
      return Store(value, CosNameValue(found));
    default:
      return Store(value, found.handle());
  }
}

bool CosObjEqualValue(CosObj a, CosObj b) {
  using Pair = std::pair<CosObj, CosObj>;
  // A list of pairs still to compare takes the place of recursion, so deep nesting does not use up
  // the call stack.
  Vector<Pair> pending = {{a, b}};
  Set<Pair> compared;  // indirect arrays can contain themselves
  while (!pending.empty()) {
    const CosArray first = pending.back().first;
    const CosArray second = pending.back().second;
    pending.pop_back();
    if (CosObjEqual(first, second)) continue;
    // Types must match exactly, so the integer 1 and the real 1.0 are unequal here.
    if (first.Type() != second.Type() || first.size() != second.size()) return false;
    if (!first.IsArray()) {
      if (!SameValue(first, second)) return false;
    } else if (compared.emplace(first, second).second) {
      // Reached only the first time a pair of arrays is met. If `a` and `b` each contain just
      // themselves, the pair is pushed once more, found in `compared` and dropped, and the result
      // is true.
      for (int32_t i = 0; i < first.size(); ++i) pending.emplace_back(first[i], second[i]);
    }
  }
  return true;
}

}  // namespace zolf
