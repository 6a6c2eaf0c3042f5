/*
 * Converts between the entries of 3D dictionaries and the records that hold them in memory, and
 * reads a document's Creator as a release number. Nothing is kept between calls: each function
 * works on its arguments alone. Colours pass both ways through one table of colour spaces, so what
 * the writer puts out has the form that the reader takes. Bad input mostly ends in an empty or
 * false result, while numbers out of range raise.
 */
#include "threed/dict_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "values/c_strings.h"
#include "values/encoding/pdf_text.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/cos.h"
#include "zolf/errors.h"

namespace zolf::threed {
namespace {

struct SpaceForm {
  std::string_view name;
  int count;
};
// The position in this table is the PD3DColorSpace value: the reader stores the index it matched
// and the writer looks the space up by it. A new order here needs the same order in the enum.
constexpr SpaceForm kSpaces[] = {{"DeviceGray", 1}, {"DeviceRGB", 3}, {"DeviceCMYK", 4}};

// The space at the end is part of the match, so the text after the prefix begins at the version.
constexpr std::u16string_view kMicroStation = u"MicroStation ";
constexpr int32_t kMicroStationReference[4] = {8, 9, 1, 84};
constexpr int32_t kCreatorBytes = 2000;
constexpr size_t kVersionComponentLength = 15;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Without a dot the whole name is the base. "a.b.qvb" gives "a.b" and "qvb", and ".qvb" gives an
// empty base.
PD3DFileNameParts SplitAtLastDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {String(name), String()};
  return {String(name.substr(0, dot)), String(name.substr(dot + 1))};
}

// A text position past single precision is reported before the narrowing refuses it.
float TextCoordinate(double value) {
  // Written as a negated test so that NaN, which compares false with everything, is reported along
  // with the infinities and values that are too large.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
    KSAssertFailed(__FILE__, __LINE__, "rangecheck::in_range<_DstType>(v)");
  }
  return KSDoubleToFloatChecked(value);
}

}  // namespace

bool PD3DColorValueFromCosObj(PD3DColorValue& out, CosValue object) {
  const CosArray array = object.AsArray();
  if (array.size() < 2) return false;
  const std::optional<CosName> name = array[0].AsCosName();
  if (!name) return false;
  for (uint16_t space = 0; space < 3; ++space) {
    if (kSpaces[space].name != name->Text()) continue;
    out.space = space;
    const int count = kSpaces[space].count;
    // The name takes one place, so the size must exceed the count: [/DeviceRGB 1 0] has size 3 and
    // fails. Elements past the last component are ignored.
    if (array.size() <= count) return false;
    // As the object layer reads a fixed number: another type, or a value past the 16.16 range,
    // raises and abandons the view that holds the colour.
    for (int index = 0; index < count; ++index) out.value[index] = CosFixedValue(array[index + 1]);
    return true;
  }
  return false;
}

CosArray PD3DColorValueToCosObj(const PD3DColorValue& color, CosDoc doc, bool indirect) {
  if (!doc) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return {};
  }
  // Keeps the look-up below inside the three entries of the table.
  if (color.space > kColorCmyk) return {};
  const SpaceForm& form = kSpaces[color.space];
  const CosArray array = CosArray::New(doc, indirect ? CosKind::kIndirect : CosKind::kDirect);
  array.Append(CosValue::Name(CosName::FromText(doc, form.name)));
  for (int index = 0; index < form.count; ++index) {
    array.Append(CosValue::Real(KSFixedToDouble(color.value[index])));
  }
  return array;
}

void PD3DMeasurementWriteTextKeys(const _t_PD3DMeasurement& record) {
  const CosDict dict = record.mCosObj.AsDict();
  if (!dict) return;
  const CosDoc doc = dict.Doc();
  const XyvoMeasurement& data = record.mData;
  CosValue position[3];
  // All three coordinates are converted before the first Put, so one that raises leaves the
  // dictionary unchanged.
  for (int index = 0; index < 3; ++index) {
    position[index] = CosValue::Real(TextCoordinate(data.text_position[index]));
  }
  dict.Put("TP", CosArray::New(doc, {position[0], position[1], position[2]}));
  if (data.kind == kMeasureComment) {
    dict.Put("TB", PD3DMeasurementBox(doc, data));
  }
  if (data.user_text[0]) dict.PutString("UT", EncodePdfText(data.user_text));
}

// "clip.qvb?x=1.2" first splits into "clip.qvb?x=1" and "2"; cut at "?" it gives "clip" and "qvb",
// which wins. "clip.mov?x=1" keeps its first split, with the extension "mov?x=1", since the cut
// name does not end in "qvb".
PD3DFileNameParts PD3DSplitMovieFileName(std::string_view name) {
  PD3DFileNameParts parts = SplitAtLastDot(name);
  if (EqualsIgnoringCase(parts.extension, "qvb")) return parts;
  PD3DFileNameParts cut = SplitAtLastDot(name.substr(0, name.find('?')));
  if (EqualsIgnoringCase(cut.extension, "qvb")) return cut;
  return parts;
}

void PD3DCosDictRemoveAll(CosValue dict) {
  if (CosObjGetType(dict.handle()) != kCosDict) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType(cosDict) == CosDict");
    return;
  }
  // The keys first: removing while walking would skip entries. Keys are always names here.
  Vector<CosName> keys;
  for (const CosEntry entry : dict.AsDict()) keys.push_back(entry.key);
  for (const CosName key : keys) dict.AsDict().Remove(key);
}

bool PD3DDocCreatorIsOldMicroStation(PDDoc doc) {
  if (!doc) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  // A Creator of up to 1999 bytes is looked at; a longer one is not. A value read from the
  // metadata keeps room for a terminator, so it cannot tell 1999 bytes from more: the length is
  // asked first.
  const int32_t whole = PDDocGetInfo(doc, "Creator", nullptr, 0);
  if (whole <= 0 || whole > kCreatorBytes - 1) return false;
  char bytes[kCreatorBytes];
  const int32_t length = PDDocGetInfo(doc, "Creator", bytes, kCreatorBytes);
  if (length <= 0) return false;
  const U16String creator = DecodePdfText(std::string_view(bytes, static_cast<size_t>(length)));
  if (!creator.starts_with(kMicroStation)) return false;
  std::u16string_view rest = std::u16string_view(creator).substr(kMicroStation.size());
  for (const int32_t reference : kMicroStationReference) {
    const size_t end = std::min(rest.find(u'.'), rest.size());
    char component[kVersionComponentLength + 1] = {};
    // Stopping at 15 characters leaves the last byte of the zeroed buffer as the terminator.
    for (size_t at = 0; at < std::min(end, kVersionComponentLength); ++at) {
      // A plain narrowing would keep the low byte only and could make a digit of another
      // character: U+0138 would become "8".
      component[at] = rest[at] < 0x80 ? static_cast<char>(rest[at]) : '?';
    }
    const int32_t number = KSatoi(component);
    if (number < reference) return true;
    if (number > reference || end >= rest.size()) return false;
    // The dot goes along with the component. The test above has made sure that there is one, so
    // this never steps past the end.
    rest.remove_prefix(end + 1);
  }
  return false;
}

void PD3DTextAppendNumber(KSText text, double value) {
  if (!text) Raise(kErrInternal);
  // Two decimals with a point whatever the host's locale: "%.2f" of the largest double takes
  // 312 bytes.
  char digits[400];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  if (error != std::errc{}) return;
  const auto length = static_cast<int32_t>(end - digits);
  // The length is passed because to_chars writes no terminator.
  const KSText number = KSTextFromSizedUnicode(digits, kKSUTF8, length);
  KSTextCat(text, number);
  KSTextDestroy(number);
}

}  // namespace zolf::threed
