/*
 * Reads and writes entries of Cos arrays and dictionaries on behalf of the graphics resource
 * objects. A read fetches the entry through ArrayElement or DictValue, which deal with a null
 * container and the `found` flag, and then converts it. A single write builds a Cos value and
 * hands it to one of the two PutObj functions, which bring it into the container's document first.
 * The forms for whole arrays loop over the single-element functions, passed in as pointers, so
 * both share one set of rules.
 */
#include "content/graphics/cos_access.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "content/model/utilities.h"
#include "cos/objects/utilities.h"
#include "cos/objects/views.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/geometry.h"

namespace zolf::gro {
namespace {

bool IsNull(CosObj obj) { return CosObjGetType(obj) == kCosNull; }

// `obj` as the container's document can hold it, or nothing when it cannot be copied there.
std::optional<CosObj> CopyForContainer(CosObj container, CosObj obj) {
  // A null container has to be turned away before its document is asked for. A null `obj` is
  // refused as well, so the putters cannot be used to store null over an entry.
  if (IsNull(container) || IsNull(obj)) return std::nullopt;
  bool failed = false;
  // PDFCosCopyIntoDoc gives back the original object when the copy fails, so only the flag keeps
  // an object of another document from being stored here.
  const CosObj value = PDFCosCopyIntoDoc(CosObjGetDoc(container), obj, &failed);
  if (failed) return std::nullopt;
  return value;
}

// Clears the flag, and sets it when `value` is there.
CosObj Found(CosObj value, bool* found) {
  // An entry that is stored as null counts as missing, just like one that is not there.
  const bool present = !IsNull(value);
  if (found) *found = present;
  return value;
}

CosObj ArrayElement(CosObj array, int32_t index, bool* found) {
  // Cleared before anything else, so that it is already false on the early return and when the
  // fetch raises.
  if (found) *found = false;
  if (IsNull(array)) return CosNewNull();
  return Found(CosArrayGet(array, index), found);
}

CosObj DictValue(CosObj dict, KSAtom key, bool* found) {
  if (found) *found = false;
  if (IsNull(dict)) return CosNewNull();
  return Found(CosDictGet(dict, key), found);
}

// Works for each element type, with `get` being the public reader of one element. A null element
// becomes that reader's default and still counts as read.
template <class T, class Get>
int32_t ReadArray(CosObj array, T* out, int32_t max, Get get) {
  if (IsNull(array)) return -1;
  const int32_t length = CosArrayLength(array);
  if (!out) return length;
  const int32_t n = std::min(max, length);
  // Default arguments do not apply through a function pointer, so the null `found` has to be
  // spelled out. With `max` 4 and an array of 3, out[0] to out[2] are written, out[3] is left
  // alone and the answer is 3.
  for (int32_t i = 0; i < n; ++i) out[i] = get(array, i, nullptr);
  return n;
}

// Writes places 0 to n - 1 and does not touch later ones. The answer tells whether there was
// something to write and an array to write to; what each `put` answers is not looked at.
template <class T, class Put>
bool PutArray(CosDoc doc, CosObj array, const T* values, int32_t n, Put put) {
  if (!values || n < 1 || IsNull(array)) return false;
  for (int32_t i = 0; i < n; ++i) put(doc, array, i, values[i]);
  return true;
}

// A number as a float of the model: through 16.16 fixed where that holds it. A number past the
// ends of 16.16, or one too small for it that is not 0, keeps its value as the nearest float, so
// that an object written back from what was read keeps the file's value.
float ModelFloat(CosObj number) {
  const KSFixed fixed = CosNumberToFixedSaturating(number);
  const double value = *CosValue(number).AsNumber();
  // The ends lie near -32768 and 32768, and the smallest step is 1/65536, about 0.000015. So 40000
  // stays 40000 where the fixed reader would stop at its end, and 0.000001 is kept although its
  // fixed value is 0.
  constexpr double kLeast = KSFixedToDouble(kKSFixedMin), kMost = KSFixedToDouble(kKSFixedMax);
  if (value < kLeast || value > kMost || (fixed == 0 && std::abs(value) > 0)) {
    // The clamp is done in double, before the cast, because converting a double beyond the range
    // of float is undefined. 1e300 gives FLT_MAX.
    return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
  }
  return KSFixedToFloat(fixed);
}

CosObj NewArrayIn(CosDoc doc, int32_t n) { return CosNewArray(doc, false, n); }

// The arguments are tested before an array is made, so a refused call leaves the old entry in
// place. The array is stored with CosDictPut directly, without the copy step of PDFCosDictPutObj,
// so `doc` has to be the document of `dict`.
template <class T, class Put>
bool PutDictArray(CosDoc doc, CosObj dict, KSAtom key, const T* values, int32_t n, Put put) {
  if (IsNull(dict) || !values || n < 1) return false;
  const CosObj array = NewArrayIn(doc, n);
  PutArray(doc, array, values, n, put);
  // Put in only once it is filled, so a raise while filling leaves the dictionary as it was.
  CosDictPut(dict, key, array);
  return true;
}

}  // namespace

KSFixed PDFCosArrayGetFixed(CosObj array, int32_t index, bool* found) {
  const CosObj value = ArrayElement(array, index, found);
  // Saturates: 40000 reads as the top of 16.16, just under 32768.
  return IsNull(value) ? 0 : CosNumberToFixedSaturating(value);
}

float PDFCosArrayGetFloat(CosObj array, int32_t index, bool* found) {
  const CosObj value = ArrayElement(array, index, found);
  return IsNull(value) ? 0.f : ModelFloat(value);
}

int32_t PDFCosArrayGetInt(CosObj array, int32_t index, bool* found) {
  const CosObj value = ArrayElement(array, index, found);
  // A missing element and a stored 0 look the same here; only `found` tells them apart.
  return IsNull(value) ? 0 : CosIntegerValue(value);
}

KSAtom PDFCosArrayGetName(CosObj array, int32_t index, bool* found) {
  const CosObj value = ArrayElement(array, index, found);
  return IsNull(value) ? KSAtomNull : CosNameValue(value);
}

CosObj PDFCosArrayGetObj(CosObj array, int32_t index, bool* found) {
  return ArrayElement(array, index, found);
}

int32_t PDFCosArrayGetFixeds(CosObj array, KSFixed* out, int32_t max) {
  return ReadArray(array, out, max, PDFCosArrayGetFixed);
}
int32_t PDFCosArrayGetFloats(CosObj array, float* out, int32_t max) {
  return ReadArray(array, out, max, PDFCosArrayGetFloat);
}
int32_t PDFCosArrayGetInts(CosObj array, int32_t* out, int32_t max) {
  return ReadArray(array, out, max, PDFCosArrayGetInt);
}
int32_t PDFCosArrayGetNames(CosObj array, KSAtom* out, int32_t max) {
  return ReadArray(array, out, max, PDFCosArrayGetName);
}

// The putters for single values below all end here, so `doc` in them may differ from the array's
// document: the value is then brought over.
bool PDFCosArrayPutObj(CosObj array, int32_t index, CosObj obj) {
  const std::optional<CosObj> value = CopyForContainer(array, obj);
  if (!value) return false;
  CosArrayPut(array, index, *value);
  return true;
}

bool PDFCosArrayPutBool(CosDoc doc, CosObj array, int32_t index, bool value) {
  return PDFCosArrayPutObj(array, index, CosNewBoolean(doc, false, value));
}
bool PDFCosArrayPutFloat(CosDoc doc, CosObj array, int32_t index, float value) {
  return PDFCosArrayPutObj(array, index, CosNewFloat(doc, false, value));
}
bool PDFCosArrayPutInt(CosDoc doc, CosObj array, int32_t index, int32_t value) {
  return PDFCosArrayPutObj(array, index, CosNewInteger(doc, false, value));
}
bool PDFCosArrayPutName(CosDoc doc, CosObj array, int32_t index, KSAtom value) {
  return PDFCosArrayPutObj(array, index, CosNewName(doc, false, value));
}

bool PDFCosArrayPutBools(CosDoc doc, CosObj array, const bool* values, int32_t n) {
  return PutArray(doc, array, values, n, PDFCosArrayPutBool);
}
bool PDFCosArrayPutFloats(CosDoc doc, CosObj array, const float* values, int32_t n) {
  return PutArray(doc, array, values, n, PDFCosArrayPutFloat);
}
bool PDFCosArrayPutInts(CosDoc doc, CosObj array, const int32_t* values, int32_t n) {
  return PutArray(doc, array, values, n, PDFCosArrayPutInt);
}
bool PDFCosArrayPutNames(CosDoc doc, CosObj array, const KSAtom* values, int32_t n) {
  return PutArray(doc, array, values, n, PDFCosArrayPutName);
}

CosObj PDFCosDictGetObj(CosObj dict, KSAtom key, bool* found) {
  return DictValue(dict, key, found);
}

bool PDFCosDictGetBool(CosObj dict, KSAtom key, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  // The null test comes first because a missing key must give false without being read as a
  // boolean, which would be the wrong type.
  return !IsNull(value) && CosBooleanValue(value);
}

// The three plain readers are the Default forms with 0, the null atom and 0.f as fallback.
int32_t PDFCosDictGetInt(CosObj dict, KSAtom key, bool* found) {
  return PDFCosDictGetIntDefault(dict, key, 0, found);
}
KSAtom PDFCosDictGetName(CosObj dict, KSAtom key, bool* found) {
  return PDFCosDictGetNameDefault(dict, key, KSAtomNull, found);
}
float PDFCosDictGetFloat(CosObj dict, KSAtom key, bool* found) {
  return PDFCosDictGetFloatDefault(dict, key, 0.f, found);
}

// The fallback stands in for a missing key only. An entry of another type still goes to the
// conversion.
int32_t PDFCosDictGetIntDefault(CosObj dict, KSAtom key, int32_t fallback, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  return IsNull(value) ? fallback : CosIntegerValue(value);
}
KSAtom PDFCosDictGetNameDefault(CosObj dict, KSAtom key, KSAtom fallback, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  return IsNull(value) ? fallback : CosNameValue(value);
}
float PDFCosDictGetFloatDefault(CosObj dict, KSAtom key, float fallback, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  // The fallback is returned exactly as given, not rounded through fixed point as a stored number
  // is.
  return IsNull(value) ? fallback : ModelFloat(value);
}

int32_t PDFCosDictGetFixeds(CosObj dict, KSAtom key, KSFixed* out, int32_t max, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  // Keeps a missing key, -1, apart from an empty array, 0.
  return IsNull(value) ? -1 : PDFCosArrayGetFixeds(value, out, max);
}
int32_t PDFCosDictGetFloats(CosObj dict, KSAtom key, float* out, int32_t max, bool* found) {
  const CosObj value = DictValue(dict, key, found);
  return IsNull(value) ? -1 : PDFCosArrayGetFloats(value, out, max);
}

int32_t PDFCosDictGetFloatsDefault(CosObj dict, KSAtom key, float* out, int32_t n,
                                   const float* defaults) {
  const CosObj value = DictValue(dict, key, nullptr);
  // An array that is present but short is not topped up from `defaults`: with `n` 4 and two
  // elements the answer is 2 and out[2] and out[3] stay as the caller left them.
  if (!IsNull(value)) return PDFCosArrayGetFloats(value, out, n);
  // `defaults` must hold at least `n` values.
  std::copy_n(defaults, n, out);
  return n;
}

bool PDFCosDictPutObj(CosObj dict, KSAtom key, CosObj obj) {
  const std::optional<CosObj> value = CopyForContainer(dict, obj);
  if (!value) return false;
  CosDictPut(dict, key, *value);
  return true;
}

bool PDFCosDictPutBool(CosDoc doc, CosObj dict, KSAtom key, bool value) {
  return PDFCosDictPutObj(dict, key, CosNewBoolean(doc, false, value));
}
bool PDFCosDictPutFloat(CosDoc doc, CosObj dict, KSAtom key, float value) {
  return PDFCosDictPutObj(dict, key, CosNewFloat(doc, false, value));
}
bool PDFCosDictPutInt(CosDoc doc, CosObj dict, KSAtom key, int32_t value) {
  return PDFCosDictPutObj(dict, key, CosNewInteger(doc, false, value));
}

// The array putters replace the whole entry with a new array and do not write into one that is
// already there.
bool PDFCosDictPutBoolArray(CosDoc doc, CosObj dict, KSAtom key, const bool* values, int32_t n) {
  return PutDictArray(doc, dict, key, values, n, PDFCosArrayPutBool);
}
bool PDFCosDictPutFloatArray(CosDoc doc, CosObj dict, KSAtom key, const float* values, int32_t n) {
  return PutDictArray(doc, dict, key, values, n, PDFCosArrayPutFloat);
}
bool PDFCosDictPutIntArray(CosDoc doc, CosObj dict, KSAtom key, const int32_t* values, int32_t n) {
  return PutDictArray(doc, dict, key, values, n, PDFCosArrayPutInt);
}

// `*failed` is set on failure but never cleared, so the caller sets it to false first.
CosObj PDFCosCopyIntoDoc(CosDoc doc, CosObj obj, bool* failed) {
  const CosDoc from = CosValue(obj).Doc();
  // An object that belongs to no document needs no copy either.
  if (!from || from == doc) return obj;
  // Starts as `obj`, so that a raise inside the copy leaves that as the answer.
  CosObj copy = obj;
  if (const KSErrorCode code = Try([&] { copy = CosObjCopy(obj, doc, true); }); code != kNoError) {
    // The raise ends here: it is logged against the receiving document and reported only through
    // the flag.
    PELogHandled(doc, code, __FILE_NAME__, __LINE__);
    *failed = true;
  }
  return copy;
}

}  // namespace zolf::gro
