// The exported makers and readers of numbers, booleans and names.
#include <algorithm>
#include <cstring>

#include "cos/objects/lifetime.h"
#include "cos/objects/loading.h"
#include "cos/objects/names.h"
#include "cos/objects/utilities.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

// The record's `integer` field serves three types: it holds the number itself, 0 or 1 for a
// boolean, or the word of a name.
CosObj NewIndirectScalar(CosDoc doc, CosType type, int64_t value) {
  const Stored object = NewObject(doc, true, type);
  object->integer = value;
  return object.obj;
}

CosObj NewName(CosDoc doc, bool indirect, CosName name) {
  const CosObj direct = CosValue::Name(name);
  if (!indirect) return direct;
  // The record will hold the bare word, so the document must be counted as a user of an extended
  // name's text. For an atom this call does nothing.
  UseInlineValue(&Checked(doc), direct);
  return NewIndirectScalar(doc, kCosName, name.word());
}

// Integers and reals pass for each other.
CosScalar ExpectScalar(CosObj obj, CosType type) {
  const CosScalar scalar = ReadScalar(obj);
  if (scalar.type == type || (type == kCosReal && scalar.type == kCosInteger)) return scalar;
  // Picks the error. A stored handle that no longer has a record is reported as an invalid object,
  // and anything else as an object of the wrong type.
  Require(!cos_handle::IsStored(obj) || FindRecord(obj).body != nullptr, kErrInvalidObject);
  RaiseExpected(type);
}

// Asks for a real because ExpectScalar lets an integer pass for one, so both kinds arrive here.
// Callers must look at `type` to know which field of the result to read.
CosScalar ExpectNumber(CosObj obj) { return ExpectScalar(obj, kCosReal); }

}  // namespace

CosName ExpectName(CosObj obj) {
  return static_cast<uint32_t>(ExpectScalar(obj, kCosName).integer);
}

CosObj CosNewNameFromBytes(CosDoc doc, bool indirect, std::string_view text) {
  // Without a document the text becomes an atom and the name is direct, whatever `indirect` says,
  // as there is no store to put an object in.
  return NewName(doc, indirect && doc != nullptr, CosName::FromText(doc, text));
}

}  // namespace zolf

using namespace zolf;

CosObj CosNewNull(void) { return kCosNullObj; }

CosObj CosNewInteger(CosDoc doc, KSBool indirect, int32_t value) {
  return Guard([&] {
    return indirect ? NewIndirectScalar(doc, kCosInteger, value) : cos_handle::MakeInteger(value);
  });
}

CosObj CosNewInteger64(CosDoc doc, KSBool indirect, int64_t value) {
  return Guard([&] {
    // Needed for a direct integer too: one kept as a big integer lies in a table that counts the
    // documents using it.
    Require(doc != nullptr, kErrInvalidObject);
    return indirect ? NewIndirectScalar(doc, kCosInteger, value) : CosMakeInteger(doc, value);
  });
}

CosObj CosNewDoubleDigits(CosDoc doc, KSBool indirect, double value, uint8_t digits) {
  return Guard([&] {
    if (!indirect) return cos_handle::MakeReal(value, digits);
    const Stored real = NewObject(doc, true, kCosReal);
    real->real = value;
    // Only an indirect real has its digits clamped here; for a direct one they go to MakeReal as
    // given.
    real->digits =
        std::clamp<uint8_t>(digits, cos_handle::kMinDigits, cos_handle::kMaxIndirectDigits);
    return real.obj;
  });
}

CosObj CosNewDouble(CosDoc doc, KSBool indirect, double value) {
  return CosNewDoubleDigits(doc, indirect, value, cos_handle::kMinDigits);
}

CosObj CosNewFloat(CosDoc doc, KSBool indirect, float value) {
  return CosNewDouble(doc, indirect, value);
}

CosObj CosNewFixed(CosDoc doc, KSBool indirect, KSFixed value) {
  return CosNewDouble(doc, indirect, KSFixedToDouble(value));
}

CosObj CosNewBoolean(CosDoc doc, KSBool indirect, KSBool value) {
  return Guard([&] {
    // Any nonzero KSBool is stored as 1.
    return indirect ? NewIndirectScalar(doc, kCosBoolean, value != 0)
                    : cos_handle::MakeBoolean(value != 0);
  });
}

CosObj CosNewName(CosDoc doc, KSBool indirect, KSAtom name) {
  return Guard([&] { return NewName(doc, indirect, name); });
}

CosObj CosNewNameFromString(CosDoc doc, KSBool indirect, const char* text) {
  return Guard([&] {
    Require(text != nullptr);
    return CosNewNameFromBytes(doc, indirect, text);
  });
}

int32_t CosIntegerValue(CosObj obj) {
  return Guard([&] {
    const CosScalar number = ExpectNumber(obj);
    // An integer has to fit 32 bits as it is, while a real is rounded first: 2.6 gives 3.
    return number.type == kCosInteger ? CheckedCast<int32_t>(number.integer)
                                      : KSDoubleToInt32Round(number.real);
  });
}

int64_t CosInteger64Value(CosObj obj) {
  return Guard([&] {
    const CosScalar number = ExpectNumber(obj);
    // An integer is returned without a detour through double, which could not hold
    // 9007199254740993 (2^53 + 1) exactly.
    return number.type == kCosInteger ? number.integer : KSDoubleToInt64Round(number.real);
  });
}

KSFixed CosFixedValue(CosObj obj) {
  return Guard([&] {
    const CosScalar number = ExpectNumber(obj);
    // The whole part of a KSFixed has 16 bits, so an integer is narrowed to int16_t before the
    // conversion: 300 passes, 40000 does not fit.
    return number.type == kCosInteger ? KSFixedFromInt(CheckedCast<int16_t>(number.integer))
                                      : KSDoubleToFixedChecked(number.real);
  });
}

double CosDoubleValue(CosObj obj) {
  return Guard([&] {
    const CosScalar number = ExpectNumber(obj);
    // Beyond 2^53 the nearest double is given, so large integers can lose their low digits.
    return number.type == kCosInteger ? static_cast<double>(number.integer) : number.real;
  });
}

float CosFloatValue(CosObj obj) {
  return Guard([&] { return KSDoubleToFloatChecked(CosDoubleValue(obj)); });
}

KSBool CosNumberIsWithinKSFixedRange(CosObj obj) {
  const double value = CosDoubleValue(obj);
  return value >= INT16_MIN && -value >= INT16_MIN;
}

KSBool CosNumberIsWithinKSInt32Range(CosObj obj) {
  const double value = CosDoubleValue(obj);
  // Tests the value before any rounding, so 2147483647.4 is outside although it would round to
  // INT32_MAX. Both limits are exact as doubles.
  return value >= INT32_MIN && value <= INT32_MAX;
}

KSBool CosBooleanValue(CosObj obj) {
  return Guard([&] { return ExpectScalar(obj, kCosBoolean).integer != 0; });
}

KSAtom CosNameValue(CosObj obj) {
  // For an extended name this interns the text, so merely reading the value can create an atom.
  return Guard([&] { return ExpectName(obj).Atom(); });
}
