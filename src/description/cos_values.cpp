/*
 * Reads plain values out of Cos objects and puts new ones into Cos dictionaries and arrays. The
 * number readers answer 0 for an object of another type, so callers need not test first. The
 * functions that make a value create it in the document of the container and check it before it
 * goes in, which keeps a failed creation from changing the container. Numbers pass through 16.16
 * fixed point that saturates instead of wrapping, and the colour conversion to hexadecimal text is
 * built on the same readers. Nothing is kept between calls.
 */
#include "description/cos_values.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cos/objects/views.h"
#include "runtime/error.h"

namespace zolf::description {

namespace {

// The text value of a string is read as into 4,096 bytes that end in three zero bytes; a longer
// string is read whole.
constexpr int32_t kTextValueBuffer = 4096;

// Each component runs from 0 to 1.
struct Ink {
  double red, green, blue;
};
// The colour of each corner of the cube of cyan (bit 0), magenta (bit 1) and yellow (bit 2).
constexpr Ink kInks[8] = {
    {1, 1, 1},            // paper
    {0, 0.6196, 0.7804},  // cyan
    {0.9137, 0, 0.5412},  // magenta
    {0, 0, 0.4863},       // cyan and magenta
    {0.9961, 1, 0},       // yellow
    {0, 0.5176, 0.2118},  // cyan and yellow
    {0.9882, 0, 0.0667},  // magenta and yellow
    {0, 0, 0},            // all three
};

// Rounds to the nearest 1/65536 and clamps before the cast, because converting a double outside
// the range of the integer type is undefined. 2.5 gives 163840, while 40000 would need 2621440000
// and gives 2147483647.
KSFixed Saturate(double value) {
  const double scaled = std::nearbyint(value * 65536.0);
  return static_cast<KSFixed>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

CosDoc DocOf(CosObj container) { return CosValue(container).Doc(); }

// When the value could not be made, the key keeps whatever it had.
void PutIfMade(CosObj dict, CosKey key, CosObj value) {
  if (CosObjIsValidType(value)) CosDict(dict).Put(key, value);
}

// A value that could not be made takes no place, so the array ends up one shorter and later
// elements stand one index lower.
void AppendIfMade(CosObj array, CosObj value) {
  if (CosObjIsValidType(value)) CosArray(array).Append(value);
}

double FixedToDouble(KSFixed value) { return value / 65536.0; }

// The numbers go in at once, so that the array is checked and marked changed once for them all:
// rectangles and matrices are described for every element.
void AppendFixedNumbers(CosObj array, std::initializer_list<KSFixed> values) {
  const CosDoc doc = DocOf(array);
  // There is room for the six numbers of a matrix, the longest list passed here; at() raises if a
  // longer one comes.
  std::array<CosObj, 6> made;
  size_t count = 0;
  for (const KSFixed value : values) {
    const CosObj number = CosNewFixed(doc, false, value);
    if (CosObjIsValidType(number)) made.at(count++) = number;
  }
  // Only the slots that were filled go in. A number that could not be made leaves no gap.
  CosArray(array).InsertRange(INT32_MAX, std::span(made).first(count));
}

}  // namespace

// A range test, so it depends on the order of CosType: a type placed outside integer to stream
// would be refused by the functions that put values into containers.
bool CosObjIsValidType(CosObj obj) {
  const CosType type = CosValue(obj).Type();
  return type >= kCosInteger && type <= kCosStream;
}

bool CosObjIsNumber(CosObj obj) {
  const CosType type = CosValue(obj).Type();
  return type == kCosInteger || type == kCosReal;
}

// Only a boolean can be true here; any other object, such as the number 1, counts as false when
// AsBool has no value for it.
bool CosObjIsTrue(CosObj obj) { return CosValue(obj).AsBool().value_or(false); }

KSFixed CosSaturatedFixed(CosObj number) {
  const CosValue value(number);
  // Integers are read in 64 bits and then saturated, so 40000 becomes the largest fixed number and
  // not a wrapped negative one.
  if (value.Type() == kCosInteger) {
    const int64_t whole = value.AsInt64().value_or(0);
    return Saturate(static_cast<double>(whole));
  }
  return Saturate(value.AsNumber().value_or(0));
}

KSFixed CosArrayGetFixedNumber(CosObj array, int32_t index) {
  const CosValue element = CosArray(array).Get(index);
  return CosObjIsNumber(element) ? CosSaturatedFixed(element) : 0;
}

// Unlike CosArrayGetFixedNumber this does not go through 16.16, so whole numbers above 32767 are
// not cut to that range.
int32_t CosArrayGetInteger(CosObj array, int32_t index) {
  const CosValue element = CosArray(array).Get(index);
  return CosObjIsNumber(element) ? element.AsInt().value_or(0) : 0;
}

int32_t CosDictGetInteger(CosObj dict, KSAtom key) {
  const CosValue value = CosDict(dict).Get(key);
  return CosObjIsNumber(value) ? value.AsInt().value_or(0) : 0;
}

// The array holds left, bottom, right, top, as CosArrayAppendRect writes them, while the struct is
// filled in another order: [10 20 110 220] initialises its members with 10, 220, 110, 20.
KSFixedRect CosArrayToFixedRect(CosObj array) {
  KSFixed values[4];
  for (int32_t i = 0; i < 4; ++i) {
    const CosValue one_cos_fixed = CosArray(array).Get(i);
    if (!CosObjIsNumber(one_cos_fixed)) {
      KSAssertFailed(__FILE__, __LINE__,
                     "( CosObjGetType( oneCosFixed ) == CosFixed ) || "
                     "( CosObjGetType( oneCosFixed ) == CosInteger )");
    }
    // Tested again because KSAssertFailed may return; the element then counts as 0.
    values[i] = CosObjIsNumber(one_cos_fixed) ? CosSaturatedFixed(one_cos_fixed) : 0;
  }
  return KSFixedRect{values[0], values[3], values[2], values[1]};
}

// Names and strings have a text value; other objects give an empty one.
std::string CosObjTextValue(CosObj obj) {
  const CosValue value(obj);
  if (const auto name = value.AsCosName()) return std::string(name->Text());
  const auto bytes = value.AsString();
  if (!bytes) return {};
  std::string_view text = *bytes;
  // Lang, DA, URI and the like keep the low byte of each UTF-16 unit.
  if (text.size() > 2 && static_cast<uint8_t>(text[0]) == 0xFE &&
      static_cast<uint8_t>(text[1]) == 0xFF) {
    // Bytes 0 and 1 are the byte order mark and byte 2 is the first high byte, so the low bytes
    // start at 3: FE FF 00 65 00 6E gives "en". A low byte of zero ends the text, even where its
    // high byte is not zero.
    std::string narrowed;
    for (size_t at = 3; at < text.size() && text[at] != 0; at += 2) narrowed += text[at];
    return narrowed;
  }
  static_assert(kTextValueBuffer > 3);
  // Without a zero byte, find gives npos and substr takes the whole string.
  return std::string(text.substr(0, text.find('\0')));
}

std::string CosDictGetKeyText(CosObj dict, const char* key) {
  return CosObjTextValue(CosDict(dict).Get(key));
}

// The text is both stored and returned. `text` is replaced even when the entry has no text value,
// so nothing from an earlier call stays in it.
std::string CosDictGetTextByAtom(CosObj dict, KSAtom key, std::string& text) {
  text = CosObjTextValue(CosDict(dict).Get(key));
  return text;
}

CKSText CosStringToKSText(CosObj obj) {
  CKSText text;
  text.SetFromCosString(obj);
  return text;
}

std::string CosStringToUTF8(CosObj obj) {
  std::string out;
  CosStringToKSText(obj).GetUTF8(out);
  return out;
}

// Appends to what `data` already holds. The stream is read in full first, so a read that raises
// leaves `data` as it was.
std::string& CosStreamReadAll(CosObj stream, std::string& data) {
  const Bytes all = CosStream(stream).ReadAll(kCosOpenFiltered);
  data.append(reinterpret_cast<const char*>(all.data()), all.size());
  return data;
}

// `indirect` is about the new value, not about the dictionary. The other CosDictPut functions
// treat it the same way.
void CosDictPutBoolean(CosObj dict, const char* key, bool value, bool indirect) {
  PutIfMade(dict, key, CosNewBoolean(DocOf(dict), indirect, value));
}

void CosDictPutFixed(CosObj dict, const char* key, KSFixed value, bool indirect) {
  PutIfMade(dict, key, CosNewFixed(DocOf(dict), indirect, value));
}

void CosDictPutFixed(CosObj dict, KSAtom key, KSFixed value, bool indirect) {
  PutIfMade(dict, key, CosNewFixed(DocOf(dict), indirect, value));
}

void CosDictPutFloat(CosObj dict, const char* key, float value, bool indirect) {
  PutIfMade(dict, key, CosNewFloat(DocOf(dict), indirect, value));
}

void CosDictPutInteger(CosObj dict, const char* key, int32_t value, bool indirect) {
  PutIfMade(dict, key, CosNewInteger(DocOf(dict), indirect, value));
}

void CosDictPutInteger(CosObj dict, KSAtom key, int32_t value, bool indirect) {
  PutIfMade(dict, key, CosNewInteger(DocOf(dict), indirect, value));
}

void CosDictPutName(CosObj dict, const char* key, KSAtom value, bool indirect) {
  PutIfMade(dict, key, CosNewName(DocOf(dict), indirect, value));
}

// Makes the same check as PutIfMade, so a name that could not be made leaves the entry alone.
void CosDictPutNameByAtom(CosObj dict, KSAtom key, KSAtom value, bool indirect) {
  const CosObj name = CosNewName(DocOf(dict), indirect, value);
  if (CosObjIsValidType(name)) CosDict(dict).Put(key, name);
}

void CosDictPutNameFromString(CosObj dict, const char* key, const char* value, bool indirect) {
  PutIfMade(dict, key, CosNewNameFromString(DocOf(dict), indirect, value));
}

void CosDictPutString(CosObj dict, const char* key, std::string_view bytes, bool indirect) {
  PutIfMade(dict, key,
            CosNewString(DocOf(dict), indirect, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// The value goes in unchecked, unlike in the typed appenders below, so a caller that may hold a
// null object has to test it first.
void CosArrayAppend(CosObj array, CosObj value) { CosArray(array).Append(value); }

void CosArrayAppendFixed(CosObj array, KSFixed value) {
  AppendIfMade(array, CosNewFixed(DocOf(array), false, value));
}

void CosArrayAppendName(CosObj array, KSAtom value) {
  AppendIfMade(array, CosNewName(DocOf(array), false, value));
}

void CosArrayAppendString(CosObj array, std::string_view bytes) {
  AppendIfMade(
      array, CosNewString(DocOf(array), false, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// The number is made before the array is touched, so the element at `index` stays when that fails.
void CosArrayPutFixed(CosObj array, int32_t index, KSFixed value) {
  const CosObj made = CosNewFixed(DocOf(array), false, value);
  if (CosObjIsValidType(made)) CosArrayPut(array, index, made);
}

void CosArrayPutName(CosObj array, int32_t index, KSAtom value) {
  const CosObj made = CosNewName(DocOf(array), false, value);
  if (CosObjIsValidType(made)) CosArrayPut(array, index, made);
}

void CosArrayPutString(CosObj array, int32_t index, std::string_view bytes) {
  const CosObj made =
      CosNewString(DocOf(array), false, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (CosObjIsValidType(made)) CosArrayPut(array, index, made);
}

void CosArrayAppendRect(CosObj array, const KSFixedRect& rect) {
  AppendFixedNumbers(array, {rect.left, rect.bottom, rect.right, rect.top});
}

CosObj CosNewRectArray(CosDoc doc, bool indirect, const KSFixedRect& rect) {
  const CosObj array = CosNewArray(doc, indirect, 4);
  CosArrayAppendRect(array, rect);
  return array;
}

CosObj CosNewMatrixArray(CosDoc doc, bool indirect, const KSFixedMatrix& matrix) {
  const CosObj array = CosNewArray(doc, indirect, 6);
  // h and v go last, where a PDF matrix has its translation.
  AppendFixedNumbers(array, {matrix.a, matrix.b, matrix.c, matrix.d, matrix.h, matrix.v});
  return array;
}

void ConvertCMYKToRGB(KSFixed cyan, KSFixed magenta, KSFixed yellow, KSFixed black, KSFixed& red,
                      KSFixed& green, KSFixed& blue) {
  // Black alone gives an exact grey. Through the cube, a black of 0.5 would weigh all eight
  // corners alike and give about 0.49, 0.39, 0.39, a reddish tint, instead of 0.5 for each.
  if (cyan == 0 && magenta == 0 && yellow == 0) {
    red = green = blue = Saturate(std::clamp(1.0 - FixedToDouble(black), 0.0, 1.0));
    return;
  }
  const double k = FixedToDouble(black);
  // Black is added to each ink, and a sum above 1 counts as full ink.
  const double c = std::clamp(FixedToDouble(cyan) + k, 0.0, 1.0);
  const double m = std::clamp(FixedToDouble(magenta) + k, 0.0, 1.0);
  const double y = std::clamp(FixedToDouble(yellow) + k, 0.0, 1.0);
  double out[3] = {0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    // The weights of the eight corners sum to 1, and each is the share of the colour that lies at
    // that corner. Full cyan with half magenta gives 0.5 to corner 1 and 0.5 to corner 3, hence a
    // green of 0.3098.
    const double weight =
        (corner & 1 ? c : 1 - c) * (corner & 2 ? m : 1 - m) * (corner & 4 ? y : 1 - y);
    // The ink values pass through 16.16 as stored values would.
    out[0] += weight * FixedToDouble(Saturate(kInks[corner].red));
    out[1] += weight * FixedToDouble(Saturate(kInks[corner].green));
    out[2] += weight * FixedToDouble(Saturate(kInks[corner].blue));
  }
  red = Saturate(std::clamp(out[0], 0.0, 1.0));
  green = Saturate(std::clamp(out[1], 0.0, 1.0));
  blue = Saturate(std::clamp(out[2], 0.0, 1.0));
}

std::string CosColorArrayToHex(CosObj array) {
  const CosArray colors(array);
  // Something that is not an array, or an empty one, has no colour and gives empty text, not
  // black.
  if (!colors || colors.empty()) return {};
  const int32_t count = colors.size();
  KSFixed red = 0, green = 0, blue = 0;
  // One number is grey, three are RGB and four CMYK. Any other count leaves the components at 0
  // and gives "#000000".
  if (count == 1) {
    red = green = blue = CosArrayGetFixedNumber(array, 0);
  } else if (count == 3) {
    red = CosArrayGetFixedNumber(array, 0);
    green = CosArrayGetFixedNumber(array, 1);
    blue = CosArrayGetFixedNumber(array, 2);
  } else if (count == 4) {
    ConvertCMYKToRGB(CosArrayGetFixedNumber(array, 0), CosArrayGetFixedNumber(array, 1),
                     CosArrayGetFixedNumber(array, 2), CosArrayGetFixedNumber(array, 3), red, green,
                     blue);
  }
  std::string text = "#";
  for (const KSFixed component : {red, green, blue}) {
    char digits[16];
    // A component beyond 0 to 1 is taken at its end, so that each is two digits.
    const float share = std::clamp(KSFixedToFloat(component), 0.0f, 1.0f);
    // The cast cuts the fraction off: a grey of 0.5 is 127.5, then 127, and gives "#7F7F7F". The
    // CMYK array [1 0 0 0] gives "#009DC7".
    const auto value = static_cast<unsigned>(static_cast<int>(255.0f * share));
    std::snprintf(digits, sizeof digits, "%02X", value);
    text += digits;
  }
  return text;
}

// A stream counts as one entry whatever its dictionary holds. Numbers, strings, names and null
// have none.
int32_t CosObjCountEntries(CosObj obj) {
  const CosValue value(obj);
  switch (value.Type()) {
    case kCosDict: {
      int32_t count = 0;
      for (const CosEntry entry : CosDict(obj)) {
        (void)entry;
        ++count;
      }
      return count;
    }
    case kCosArray:
      return CosArray(obj).size();
    case kCosStream:
      return 1;
    default:
      return 0;
  }
}

// True for every object that is not a container, a number or string included, and never for a
// stream.
bool CosObjIsEmpty(CosObj obj) { return CosObjCountEntries(obj) == 0; }

void CosObjCollectNames(CosObj obj, std::vector<std::string>& names) {
  const CosValue value(obj);
  if (value.Type() == kCosDict) {
    for (const CosEntry entry : CosDict(obj)) {
      // Each entry has its own Try, so that a name whose look-up raises costs that name and not
      // the rest.
      Try([&] { names.emplace_back(entry.key.Text()); });
    }
  } else if (value.Type() == kCosArray) {
    for (const CosValue element : CosArray(obj)) {
      Try([&] {
        // Elements that are not names are passed over, so the names may be fewer than the
        // elements.
        if (const auto name = element.AsCosName()) names.emplace_back(name->Text());
      });
    }
  }
}

// Adds to `parts` without clearing it and returns how many pieces this call added. A run of
// delimiters separates once and those at either end make no piece: ",a,,b," split at "," gives "a"
// and "b" and returns 2.
int32_t SplitText(std::string_view text, std::vector<std::string>& parts,
                  std::string_view delimiters) {
  int32_t count = 0;
  size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(delimiters, at);
    if (at == std::string_view::npos) break;
    size_t end = text.find_first_of(delimiters, at);
    if (end == std::string_view::npos) end = text.size();
    parts.emplace_back(text.substr(at, end - at));
    ++count;
    at = end;
  }
  return count;
}

}  // namespace zolf::description
