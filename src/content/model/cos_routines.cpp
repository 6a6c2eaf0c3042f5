/*
 * Reads typed values, matrices, rectangles and filter lists from Cos dictionaries and arrays, and
 * builds arrays from fixed-point numbers. Matrix and rectangle readers insist on the exact number
 * of entries and return false otherwise, while PDECosArrayGetFixedValues takes what is there. Both
 * filter readers only choose the keys and leave the work to FilterArrayOf, which can be called
 * without a buffer to learn the count first.
 */
#include "content/model/cos_routines.h"

#include <cstring>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

// Null never matches, and type 0 accepts anything else. Integer and real stand in for each other,
// so a caller who asks for an integer must be ready to get a real.
bool TypeMatches(CosValue value, CosType type) {
  const CosType found = value.Type();
  if (found == kCosNull) return false;
  if (type == 0 || found == type) return true;
  const auto is_number = [](CosType t) { return t == kCosInteger || t == kCosReal; };
  return is_number(found) && is_number(type);
}

// Exactly `count` numbers.
bool ReadExactly(CosArray array, std::span<double> numbers) {
  return array.IsArray() && array.size() == static_cast<int32_t>(numbers.size()) &&
         array.ReadNumbers(numbers);
}

}  // namespace

// out is written only on a match, and a null out turns the call into a mere test.
bool PDECosDictGetTyped(CosDict dict, KSAtom key, CosType type, CosObj* out) {
  const CosValue value = dict.Get(key);
  if (!TypeMatches(value, type)) return false;
  if (out) *out = value.handle();
  return true;
}

bool PDECosDictGetEither(CosDict dict, KSAtom key, KSAtom second, CosType type, CosObj* out) {
  if (!out) KSAssertFailed(__FILE__, __LINE__, "cosObjP");
  // The second key is also tried when the first is present with the wrong type.
  return PDECosDictGetTyped(dict, key, type, out) || PDECosDictGetTyped(dict, second, type, out);
}

// Callers must use the returned dictionary, since an empty argument is replaced by a new direct
// one. A filter that is already there stays, whatever it is.
CosDict PDECosDictEnsureFlate(CosDoc doc, CosDict dict) {
  if (!dict) dict = CosNewDict(doc, false, 1);
  if (!dict.Has(atoms::Filter)) dict.PutName(atoms::Filter, atoms::FlateDecode);
  return dict;
}

bool PDECosDictGetDoubleMatrix(CosDict dict, KSAtom key, double matrix[6]) {
  return ReadExactly(dict.FindArray(key), std::span<double>(matrix, 6));
}

bool PDECosDictGetDoubleRect(CosDict dict, KSAtom key, KSDoubleRect* rect) {
  double numbers[4];
  // Read into a local array, so rect keeps its old value on failure. The second and fourth numbers
  // then change places: [0 0 612 792] becomes {0, 792, 612, 0}. Reversed corners are not put in
  // order.
  if (!ReadExactly(dict.FindArray(key), numbers)) return false;
  *rect = {numbers[0], numbers[3], numbers[2], numbers[1]};
  return true;
}

bool PDECosArrayGetFixedMatrix(CosArray array, KSFixedMatrix* matrix) {
  if (!matrix) KSAssertFailed(__FILE__, __LINE__, "m != NULL");
  double numbers[6];
  // Null is tested again so that the result is false even if the assertion returns.
  if (!matrix || !ReadExactly(array, numbers)) return false;
  *matrix = {KSDoubleToFixed(numbers[0]), KSDoubleToFixed(numbers[1]), KSDoubleToFixed(numbers[2]),
             KSDoubleToFixed(numbers[3]), KSDoubleToFixed(numbers[4]), KSDoubleToFixed(numbers[5])};
  return true;
}

bool PDECosArrayGetFixedRect(CosArray array, KSFixedRect* rect) {
  if (!rect) KSAssertFailed(__FILE__, __LINE__, "rect != NULL");
  double numbers[4];
  if (!rect || !ReadExactly(array, numbers)) return false;
  *rect = {KSDoubleToFixed(numbers[0]), KSDoubleToFixed(numbers[3]), KSDoubleToFixed(numbers[2]),
           KSDoubleToFixed(numbers[1])};
  return true;
}

// Four entries read into room for six fill four, leave the last two untouched and return 4. An
// entry that is not a number becomes 0 and still counts.
int32_t PDECosArrayGetFixedValues(CosArray array, std::span<KSFixed> values) {
  const int32_t count = std::min<int32_t>(array.size(), static_cast<int32_t>(values.size()));
  for (int32_t i = 0; i < count; ++i) {
    values[i] = KSDoubleToFixed(array[i].AsNumber().value_or(0));
  }
  return count;
}

CosArray PDECosNewFixedArray(CosDoc doc, bool indirect, std::span<const KSFixed> values) {
  const CosArray array = CosNewArray(doc, indirect, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    array.Put(static_cast<int32_t>(i), CosValue::Real(KSFixedToDouble(values[i])));
  }
  return array;
}

CosArray PDECosNewFixedMatrix(CosDoc doc, bool indirect, const KSFixedMatrix& matrix) {
  // The order a, b, c, d, h, v is that of a matrix in PDF.
  const KSFixed values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.h, matrix.v};
  return PDECosNewFixedArray(doc, indirect, values);
}

namespace {

int32_t FilterArrayOf(CosValue filter, CosValue parms, PDEFilterArray* filters) {
  int32_t count = 0;
  if (filter.IsName()) {
    count = 1;
  } else if (filter.IsArray()) {
    count = CosArray(filter).size();
  } else {
    // Nothing is written here, not even the count field, so callers must go by the result.
    return 0;
  }
  if (!filters) return count;
  // Clears the header and count entries, so the caller's buffer must have room for that many; for
  // two filters that is the header plus two specs.
  std::memset(filters, 0, offsetof(PDEFilterArray, spec) + sizeof(PDEFilterSpec) * count);
  filters->count = count;
  for (int32_t i = 0; i < count; ++i) {
    PDEFilterSpec& spec = filters->spec[i];
    if (filter.IsName()) {
      spec.name = filter.AsCosName()->Atom();
      spec.decode_parms = parms.handle();
    } else {
      // An entry that is not a name gets atom 0 but keeps its place, so names and parameters stay
      // matched by position.
      spec.name = CosArray(filter)[i].AsCosName().value_or(KSAtom{0}).Atom();
      // With an array of filters, parameters that are not an array belong to no particular filter,
      // so each entry gets null.
      spec.decode_parms = parms.IsArray() ? CosArray(parms)[i].handle() : kCosNullObj;
    }
  }
  return count;
}

}  // namespace

int32_t PDECosDictGetFilterArray(CosDict dict, PDEFilterArray* filters) {
  if (!dict) return 0;
  return FilterArrayOf(dict.Get(atoms::Filter), dict.Get(atoms::DecodeParms), filters);
}

int32_t PDECosInlineDictGetFilterArray(CosDict dict, PDEFilterArray* filters) {
  if (!dict) return 0;
  // Each short key is preferred on its own, so F can be paired with DecodeParms. Filter names come
  // out as written, with abbreviations left unexpanded.
  const CosValue filter = dict.Find(atoms::F).value_or(dict.Get(atoms::Filter));
  const CosValue parms = dict.Find(atoms::DP).value_or(dict.Get(atoms::DecodeParms));
  return FilterArrayOf(filter, parms, filters);
}

}  // namespace zolf
