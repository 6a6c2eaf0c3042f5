/*
 * Converts the dimensions and notes of a 3D view between dictionaries and fixed-size records. Each
 * kind has one key table for reading and one for writing; a single routine in each direction walks
 * the table and acts on the field, so the tables decide which keys are handled, in what order, and
 * where a value lands. A missing required key drops one measurement, while a number or flag of the
 * wrong type raises an error. Writing makes new dictionaries and points the records to them.
 */
#include "threed/measurement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "cos/objects/version.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/color_arrays.h"
#include "values/encoding/pdf_text.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf::threed {
namespace {

// A name's place here is the number of its kind, cast straight to PD3DMeasureKind, so the order
// must follow that enumeration.
constexpr std::array<std::string_view, 5> kKindNames = {"LD3", "PD3", "RD3", "AD3", "3DC"};
constexpr std::string_view kMeasureType = "3DMeasure";
// 1.7 with extension level 3, in the minor numbers that the version setter takes.
constexpr int16_t kMeasureMinorVersion = 8;
// The largest difference on an axis at which two coordinates still count as the same.
constexpr double kSameCoordinate = 0.0000001;

// What a key fills; the slots D, E and F hold different keys for different kinds.
enum class Field : uint8_t {
  kAnchor,
  kFirst,
  kFirstNode,
  kSlotD,
  kSlotE,
  kSecondNode,
  kSlotF,
  kTextX,
  kTextY,
  kColor,
  kTextSize,
  kTextPosition,
  kValue,
  kPrecision,
  kUnits,
  kUserText,
  kCircle,
  kDegrees,
  kRadius,
  kExtension,
  kS,
  // Kept in the first two numbers of slot E, which the keys of a note do not use otherwise.
  kBox,
  // Used for writing only: slots D and E of a radial dimension, left out when slot E repeats slot
  // F.
  kConditionalD,
  kConditionalE,
};

// One row of a table: the dictionary key and the part of the record it fills. The same key may
// fill different parts in different tables.
struct Key {
  std::string_view name;
  Field field;
  bool required = false;  // read: its absence drops the measurement; written: even when empty
};

using F = Field;
// Rows are read from the top, so the first required key that is missing ends the reading with the
// earlier fields already filled.
constexpr Key kLinearRead[] = {{"AP", F::kAnchor, true},       {"A1", F::kFirst, true},
                               {"N1", F::kFirstNode},          {"A2", F::kSlotE, true},
                               {"N2", F::kSecondNode},         {"TY", F::kTextY, true},
                               {"TP", F::kTextPosition, true}, {"C", F::kColor},
                               {"TS", F::kTextSize},           {"V", F::kValue, true},
                               {"P", F::kPrecision},           {"U", F::kUnits, true},
                               {"UT", F::kUserText},           {"S", F::kS}};
constexpr Key kPerpendicularRead[] = {
    {"AP", F::kAnchor, true}, {"A1", F::kFirst, true},        {"N1", F::kFirstNode},
    {"D1", F::kSlotD, true},  {"A2", F::kSlotE, true},        {"N2", F::kSecondNode},
    {"TY", F::kTextY, true},  {"TP", F::kTextPosition, true}, {"C", F::kColor},
    {"TS", F::kTextSize},     {"V", F::kValue, true},         {"P", F::kPrecision},
    {"U", F::kUnits, true},   {"UT", F::kUserText},           {"S", F::kS}};
// A2 goes to slot F here and A4 to slot E, whereas the linear, perpendicular and angular tables
// put A2 in slot E. Code that uses the slots directly must look at the kind first.
constexpr Key kRadialRead[] = {{"AP", F::kAnchor, true},
                               {"A1", F::kFirst, true},
                               {"A2", F::kSlotF, true},
                               {"N2", F::kSecondNode},
                               {"A3", F::kSlotD},
                               {"A4", F::kSlotE},
                               {"TX", F::kTextX, true},
                               {"TY", F::kTextY, true},
                               {"TP", F::kTextPosition, true},
                               {"C", F::kColor},
                               {"TS", F::kTextSize},
                               {"V", F::kValue, true},
                               {"EL", F::kExtension},
                               {"P", F::kPrecision},
                               {"U", F::kUnits, true},
                               {"SC", F::kCircle},
                               {"R", F::kRadius},
                               {"UT", F::kUserText},
                               {"S", F::kS}};
// An angle has no U key, so its record's units are not touched by reading. DR ends up in
// `show_diameter`.
constexpr Key kAngularRead[] = {{"AP", F::kAnchor, true},
                                {"A1", F::kFirst, true},
                                {"N1", F::kFirstNode},
                                {"D1", F::kSlotD, true},
                                {"A2", F::kSlotE, true},
                                {"N2", F::kSecondNode},
                                {"D2", F::kSlotF, true},
                                {"TX", F::kTextX, true},
                                {"TY", F::kTextY, true},
                                {"TP", F::kTextPosition, true},
                                {"C", F::kColor},
                                {"TS", F::kTextSize},
                                {"V", F::kValue, true},
                                {"P", F::kPrecision},
                                {"DR", F::kDegrees},
                                {"UT", F::kUserText},
                                {"S", F::kS}};
// A note has neither anchor nor value: its point, text position and text are what it cannot do
// without.
constexpr Key kCommentRead[] = {
    {"A1", F::kFirst, true}, {"N1", F::kFirstNode}, {"TP", F::kTextPosition, true}, {"TB", F::kBox},
    {"C", F::kColor},        {"TS", F::kTextSize},  {"UT", F::kUserText, true},     {"S", F::kS}};

// The written forms. U of the three dimensions that require it, and UT of a note, are written
// even when empty, so that what is saved reads again.
constexpr Key kLinearWrite[] = {
    {"AP", F::kAnchor},     {"A1", F::kFirst}, {"N1", F::kFirstNode},    {"A2", F::kSlotE},
    {"N2", F::kSecondNode}, {"TY", F::kTextY}, {"TP", F::kTextPosition}, {"C", F::kColor},
    {"TS", F::kTextSize},   {"V", F::kValue},  {"U", F::kUnits, true},   {"P", F::kPrecision},
    {"UT", F::kUserText},   {"S", F::kS}};
constexpr Key kPerpendicularWrite[] = {
    {"AP", F::kAnchor},   {"A1", F::kFirst},      {"N1", F::kFirstNode}, {"D1", F::kSlotD},
    {"A2", F::kSlotE},    {"N2", F::kSecondNode}, {"TY", F::kTextY},     {"TP", F::kTextPosition},
    {"C", F::kColor},     {"TS", F::kTextSize},   {"V", F::kValue},      {"U", F::kUnits, true},
    {"P", F::kPrecision}, {"UT", F::kUserText},   {"S", F::kS}};
// A3 and A4 are conditional here and optional in the read table, so a dimension saved without them
// still reads.
constexpr Key kRadialWrite[] = {{"AP", F::kAnchor},
                                {"A1", F::kFirst},
                                {"A2", F::kSlotF},
                                {"N2", F::kSecondNode},
                                {"A3", F::kConditionalD},
                                {"A4", F::kConditionalE},
                                {"TX", F::kTextX},
                                {"TY", F::kTextY},
                                {"TP", F::kTextPosition},
                                {"C", F::kColor},
                                {"TS", F::kTextSize},
                                {"V", F::kValue},
                                {"EL", F::kExtension},
                                {"U", F::kUnits, true},
                                {"P", F::kPrecision},
                                {"SC", F::kCircle},
                                {"R", F::kRadius},
                                {"UT", F::kUserText},
                                {"S", F::kS}};
// The same keys in the same order as the read table. None is marked as required, so an empty UT is
// left out.
constexpr Key kAngularWrite[] = {
    {"AP", F::kAnchor}, {"A1", F::kFirst},        {"N1", F::kFirstNode}, {"D1", F::kSlotD},
    {"A2", F::kSlotE},  {"N2", F::kSecondNode},   {"D2", F::kSlotF},     {"TX", F::kTextX},
    {"TY", F::kTextY},  {"TP", F::kTextPosition}, {"C", F::kColor},      {"TS", F::kTextSize},
    {"V", F::kValue},   {"P", F::kPrecision},     {"DR", F::kDegrees},   {"UT", F::kUserText},
    {"S", F::kS}};
constexpr Key kCommentWrite[] = {
    {"A1", F::kFirst}, {"N1", F::kFirstNode}, {"TP", F::kTextPosition},   {"TB", F::kBox},
    {"C", F::kColor},  {"TS", F::kTextSize},  {"UT", F::kUserText, true}, {"S", F::kS}};

std::span<const Key> ReadKeys(uint32_t kind) {
  switch (kind) {
    case kMeasurePerpendicular:
      return kPerpendicularRead;
    case kMeasureRadial:
      return kRadialRead;
    case kMeasureAngular:
      return kAngularRead;
    case kMeasureComment:
      return kCommentRead;
    // Also serves an unknown Subtype, which PD3DMeasureKindFromName turns into the linear kind.
    default:
      return kLinearRead;
  }
}

std::span<const Key> WriteKeys(uint32_t kind) {
  switch (kind) {
    case kMeasureLinear:
      return kLinearWrite;
    case kMeasurePerpendicular:
      return kPerpendicularWrite;
    case kMeasureRadial:
      return kRadialWrite;
    case kMeasureAngular:
      return kAngularWrite;
    case kMeasureComment:
      return kCommentWrite;
    // Unlike reading, writing has no fallback: a record of an unknown kind gets no keys from a
    // table.
    default:
      return {};
  }
}

// Maps a field to its three coordinates. Null means that the field is no point, which is how
// ReadKey tells the two sorts apart; the conditional fields share the storage of the plain ones.
double* PointOf(XyvoMeasurement& data, Field field) {
  switch (field) {
    case F::kAnchor:
      return data.anchor;
    case F::kFirst:
      return data.first_point;
    case F::kSlotD:
    case F::kConditionalD:
      return data.slot_d;
    case F::kSlotE:
    case F::kConditionalE:
      return data.slot_e;
    case F::kSlotF:
      return data.slot_f;
    case F::kTextX:
      return data.text_x_axis;
    case F::kTextY:
      return data.text_y_axis;
    case F::kTextPosition:
      return data.text_position;
    default:
      return nullptr;
  }
}

// A number where one must be: anything else is the object layer's type error.
double NumberOrRaise(CosValue value) {
  const std::optional<double> number = value.AsNumber();
  Require(number.has_value(), kErrExpectedNumber);
  return *number;
}

// An integer where one must be, as the object layer reads one: a real is rounded, and what does
// not fit in 32 bits is out of range.
int32_t IntegerOrRaise(CosValue value) {
  // Integers take this path so that large ones are range checked whole; only reals go on to the
  // rounding below.
  if (const std::optional<int64_t> integer = value.AsInt64(); integer && value.IsInteger()) {
    return CheckedCast<int32_t>(*integer);
  }
  return KSDoubleToInt32Round(NumberOrRaise(value));
}

template <size_t N>
void CopyBounded(char (&out)[N], std::string_view bytes) {
  // The last place is kept for the terminator, and the rest is zeroed so that nothing of a longer
  // earlier text remains: "abcdef" in an array of 4 becomes "abc".
  const size_t length = std::min(bytes.size(), N - 1);
  std::copy_n(bytes.data(), length, out);
  std::fill(out + length, out + N, '\0');
}

template <size_t N>
void CopyBounded(char16_t (&out)[N], std::u16string_view units) {
  // Lengths here are in UTF-16 units, not bytes; the cut and the zero fill are as above.
  const size_t length = std::min(units.size(), N - 1);
  std::copy_n(units.data(), length, out);
  std::fill(out + length, out + N, u'\0');
}

// C: each component scaled to 255 and kept within a byte.
std::optional<uint32_t> ReadColor(CosValue value) {
  const std::optional<PD3DRgb> color = PD3DReadRgbColor(value);
  if (!color) return std::nullopt;
  uint32_t packed = 0;
  for (int index = 0; index < 3; ++index) {
    // Components are fixed-point numbers with 65536 as 1.0: a half, 32768, gives 32768 * 255 /
    // 65536 = 127 after truncation. The product is taken in 64 bits so that a component far out of
    // range reaches the clamp intact. The first component lands in the lowest byte.
    const int64_t byte = std::clamp<int64_t>(int64_t{(*color)[index]} * 255 / 65536, 0, 255);
    packed |= static_cast<uint32_t>(byte) << (8 * index);
  }
  return packed;
}

// Gives false when a required key is missing or misshapen.
bool ReadKey(CosDict dict, const Key& key, _t_PD3DMeasurement& record) {
  XyvoMeasurement& data = record.mData;
  const CosValue value = dict.Get(key.name);
  if (double* point = PointOf(data, key.field)) {
    const CosArray array = value.AsArray();
    // An array of another length, or no array at all, counts as a missing key. Three entries of
    // which one is not a number raise an error instead.
    if (array.size() != 3) return !key.required;
    for (int index = 0; index < 3; ++index) {
      // Stored as a double but first narrowed to single precision, the same precision that writing
      // uses.
      point[index] = KSDoubleToFloatChecked(NumberOrRaise(array[index]));
    }
    return true;
  }
  // Handled before the null test, because a missing style has to clear both the object and the
  // flag. A stream is not taken as a style.
  if (key.field == F::kS) {
    record.mSObject = value.AsDict() && !value.IsStream() ? value : CosValue();
    data.has_style = record.mSObject ? 1 : 0;
    return true;
  }
  // A missing optional key leaves the field as the record had it.
  if (value.IsNull()) return !key.required;
  switch (key.field) {
    case F::kFirstNode:
    case F::kSecondNode:
      // The bytes are kept undecoded; NodeNameText turns them into text on writing. A value that
      // is no string is passed over without dropping the measurement.
      if (const auto bytes = value.AsString()) {
        CopyBounded(key.field == F::kFirstNode ? data.first_node : data.second_node, *bytes);
      }
      return true;
    case F::kUnits:
    case F::kUserText: {
      const std::optional<std::string_view> bytes = value.AsString();
      // A value of the wrong type counts as missing here, so it drops the measurement only where
      // the key is required.
      if (!bytes) return !key.required;
      const U16String text = DecodePdfText(*bytes);
      key.field == F::kUnits ? CopyBounded(data.units, text) : CopyBounded(data.user_text, text);
      return true;
    }
    case F::kColor:
      // A colour that cannot be read becomes white, while a missing one leaves the field alone.
      data.color = ReadColor(value).value_or(0xFFFFFF);
      return true;
    case F::kTextSize:
      data.text_size = NumberOrRaise(value);
      return true;
    case F::kExtension:
      data.extension_length = NumberOrRaise(value);
      return true;
    case F::kValue:
      data.value = NumberOrRaise(value);
      return true;
    case F::kPrecision:
      data.precision = static_cast<uint32_t>(IntegerOrRaise(value));
      return true;
    case F::kCircle:
    case F::kDegrees:
    case F::kRadius: {
      const std::optional<bool> flag = value.AsBool();
      // No conversion from numbers: a flag that is not a boolean raises an error.
      Require(flag.has_value(), kErrExpectedBoolean);
      uint8_t& out = key.field == F::kCircle    ? data.show_circle
                     : key.field == F::kDegrees ? data.show_diameter
                                                : data.show_radius;
      out = *flag ? 1 : 0;
      return true;
    }
    case F::kBox: {
      const CosArray array = value.AsArray();
      // A box of another size is ignored and the measurement kept, but an entry that is no number
      // raises an error.
      if (array.size() == 2) {
        for (int index = 0; index < 2; ++index) {
          data.slot_e[index] = IntegerOrRaise(array[index]);
        }
      }
      return true;
    }
    default:
      return true;
  }
}

// Numbers are written in single precision; one that does not fit is left to the checked
// conversion.
CosValue SingleReal(double value) { return CosValue::Real(KSDoubleToFloatChecked(value)); }

CosArray PointArray(CosDoc doc, const double* point) {
  const CosArray array = CosArray::New(doc);
  for (int index = 0; index < 3; ++index) array.Append(SingleReal(point[index]));
  return array;
}

// The stored name bytes as text of the host code page, unless they are UTF-16 already.
String NodeNameText(const char* bytes) {
  const std::string_view raw(bytes);
  if (HasByteOrderMark(raw)) return String(raw);
  const XyvoString wide(bytes);
  // The converted text can be null, which is written as an empty string.
  return EncodePdfText(wide.Text() ? std::u16string_view(wide.Text()) : u"");
}

// True as soon as one axis differs by more than the tolerance: 1.0 and 1.00000005 are the same,
// 1.0 and 1.000001 are not. For a radial dimension this compares A2 with A4.
bool RadialSlotsDiffer(const XyvoMeasurement& data) {
  for (int index = 0; index < 3; ++index) {
    if (std::fabs(data.slot_f[index] - data.slot_e[index]) > kSameCoordinate) return true;
  }
  return false;
}

void WriteKey(CosDict dict, CosDoc doc, const Key& key, const _t_PD3DMeasurement& record) {
  const XyvoMeasurement& data = record.mData;
  const CosKey name(key.name);
  switch (key.field) {
    case F::kConditionalD:
    case F::kConditionalE:
      // A3 and A4 are written together or not at all, since both fields ask the same question.
      if (RadialSlotsDiffer(data)) {
        dict.Put(name, PointArray(doc, key.field == F::kConditionalD ? data.slot_d : data.slot_e));
      }
      return;
    case F::kFirstNode:
    case F::kSecondNode: {
      const char* bytes = key.field == F::kFirstNode ? data.first_node : data.second_node;
      // An empty node name writes no key, and reading accepts its absence.
      if (*bytes) dict.PutString(name, NodeNameText(bytes));
      return;
    }
    case F::kUnits:
    case F::kUserText: {
      const std::u16string_view text = key.field == F::kUnits ? data.units : data.user_text;
      if (!text.empty() || key.required) dict.PutString(name, EncodePdfText(text));
      return;
    }
    case F::kColor: {
      // Rounded up to the next 1/65536, so that reading truncates back to the same byte.
      PD3DRgb color;
      for (int index = 0; index < 3; ++index) {
        const int64_t byte = (data.color >> (8 * index)) & 255;
        // Byte 127 gives (127 * 65536 + 254) / 255 = 32640, which reads back as 32640 * 255 /
        // 65536 = 127. Plain division would give 32639, and that reads back as 126.
        color[index] = SaturateFixed((byte * 65536 + 254) / 255);
      }
      dict.Put(name, PD3DRgbColorToCosObj(doc, color));
      return;
    }
    case F::kTextSize:
      dict.Put(name, SingleReal(data.text_size));
      return;
    case F::kValue:
      dict.Put(name, SingleReal(data.value));
      return;
    case F::kExtension:
      dict.Put(name, SingleReal(data.extension_length));
      return;
    case F::kPrecision:
      dict.PutInt(name, static_cast<int32_t>(data.precision));
      return;
    case F::kCircle:
      dict.PutBool(name, data.show_circle != 0);
      return;
    case F::kDegrees:
      dict.PutBool(name, data.show_diameter != 0);
      return;
    case F::kRadius:
      dict.PutBool(name, data.show_radius != 0);
      return;
    case F::kBox:
      dict.Put(name, PD3DMeasurementBox(doc, data));
      return;
    case F::kS: {
      // A direct style still sits in the dictionary it was read from: the new one gets a copy.
      const CosValue style = record.mSObject;
      if (style)
        dict.Put(name, style.IsIndirect() ? style : CosValue(CosObjCopy(style, doc, false)));
      return;
    }
    default: {
      // PointOf hands out a pointer for writing, so it works on a copy of the constant record. Its
      // result is not tested: a new field that is not a point needs a case of its own above.
      XyvoMeasurement copy = data;
      dict.Put(name, PointArray(doc, PointOf(copy, key.field)));
    }
  }
}

}  // namespace

PD3DMeasureKind PD3DMeasureKindFromName(std::string_view name) {
  for (uint32_t kind = 0; kind < kKindNames.size(); ++kind) {
    if (kKindNames[kind] == name) return static_cast<PD3DMeasureKind>(kind);
  }
  // An unknown name is reported and then treated as linear, so the measurement survives only if it
  // has the keys that a linear one requires.
  KSAssertFailed(__FILE__, __LINE__, "false");
  return kMeasureLinear;
}

std::optional<std::string_view> PD3DMeasureKindName(uint32_t kind) {
  if (kind < kKindNames.size()) return kKindNames[kind];
  KSAssertFailed(__FILE__, __LINE__, "false");
  KSAssertFailed(__FILE__, __LINE__, "false");
  return std::nullopt;
}

// Fills the record as it goes, so after a false result it may be partly changed and should be
// dropped. A missing Subtype is refused before anything is touched.
bool PD3DMeasurementFromCosObj(CosValue object, _t_PD3DMeasurement& record) {
  const CosDict dict = object.AsDict();
  const std::optional<CosName> subtype = dict.Get(atoms::Subtype).AsCosName();
  if (!subtype) return false;
  record.mData.kind = PD3DMeasureKindFromName(subtype->Text());
  // The label is common to all kinds and therefore stands outside the tables.
  if (const std::optional<std::string_view> label = dict.FindString("TRL")) {
    record.mLabel = DecodePdfText(*label);
  }
  for (const Key& key : ReadKeys(record.mData.kind)) {
    if (!ReadKey(dict, key, record)) return false;
  }
  return true;
}

bool PD3DViewReadMeasurements(CosValue ma, std::u16string_view view_name,
                              Vector<_t_PD3DMeasurement>& list, bool& present) {
  const CosArray array = ma.AsArray();
  // Here neither `list` nor `present` has been changed; past this point the old contents of the
  // list are gone.
  if (!array) return false;
  list.clear();
  // An empty array counts as present, but one whose elements all prove unusable does not.
  if (array.size() == 0) {
    present = true;
    return true;
  }
  for (const CosValue element : array) {
    if (!element.AsDict()) continue;
    if (const std::optional<std::string_view> label = element.AsDict().FindString("TRL")) {
      const U16String text = DecodePdfText(*label);
      const auto same = [&](const _t_PD3DMeasurement& other) { return other.mLabel == text; };
      // The first readable measurement with a label wins. One that failed to read is not in the
      // list, so it does not block a later one with the same label. An element without TRL skips
      // this test.
      if (std::any_of(list.begin(), list.end(), same)) continue;
    }
    _t_PD3DMeasurement record;
    record.mOwningView = view_name;
    record.mCosObj = element;
    // False drops just this element, whereas an error raised by one of its keys leaves the
    // function and ends the whole reading.
    if (PD3DMeasurementFromCosObj(element, record)) list.push_back(std::move(record));
  }
  present = !list.empty();
  return true;
}

// The corners of slot E are cut toward zero: 120.9 is written as 120 and -3.7 as -3.
CosArray PD3DMeasurementBox(CosDoc doc, const XyvoMeasurement& data) {
  return CosArray::New(doc, {CosValue::Int(KSDoubleToInt32Trunc(data.slot_e[0])),
                             CosValue::Int(KSDoubleToInt32Trunc(data.slot_e[1]))});
}

CosDict PD3DMeasureToCosObj(CosDoc doc, const _t_PD3DMeasurement& record) {
  // A new indirect dictionary is made at each call; the one in the record's `mCosObj` is neither
  // reused nor changed.
  const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
  dict.PutName(atoms::Type, CosName::FromText(doc, kMeasureType));
  CosDocSetVersion(doc, kMeasureMinorVersion);
  // With an unknown kind the dictionary has no Subtype, and PD3DMeasurementFromCosObj would refuse
  // it.
  if (const auto name = PD3DMeasureKindName(record.mData.kind)) {
    dict.PutName(atoms::Subtype, CosName::FromText(doc, *name));
  }
  if (!record.mLabel.empty()) dict.PutString("TRL", EncodePdfText(record.mLabel));
  for (const Key& key : WriteKeys(record.mData.kind)) WriteKey(dict, doc, key, record);
  return dict;
}

CosArray PD3DViewMeasurementsToCosObj(Vector<_t_PD3DMeasurement>& list, CosDoc doc) {
  // An empty list gives the null object rather than an empty array, which PD3DViewReadMeasurements
  // would report as present.
  if (list.empty()) return {};
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  for (size_t index = 0; index < list.size(); ++index) {
    const CosDict dict = PD3DMeasureToCosObj(doc, list[index]);
    if (dict) array.Put(static_cast<int32_t>(index), dict);
    // The record now belongs to its new dictionary, so `mCosObj` no longer leads to the one it was
    // read from.
    list[index].mCosObj = dict;
  }
  return array;
}

}  // namespace zolf::threed
