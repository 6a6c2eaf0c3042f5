/*
 * Turns a list of CSS declarations into entries of a style cabinet. ApplyDeclarations cuts the
 * text at semicolons and then at colons, looks the property up in a table and hands its trimmed
 * value to a handler, which writes the matching keys. The handlers write on top of what the style
 * already holds, so inherited entries stay unless named, and a later declaration overrides an
 * earlier one. The handler of the font shorthand works by calling those of the single properties.
 * PDRichTextParseStyle starts with an empty style, while the markup reader passes in a copy of the
 * enclosing element's style.
 */
#include "interactive/rich_text/css.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "interactive/rich_text/runs.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/c_strings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/encoding/unicode.h"
#include "values/numbers/number_text.h"

namespace zolf {
namespace {

using namespace run_keys;

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view Trim(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

// A separator between quotes does not count, and empty stretches give no piece.
Vector<std::string_view> Split(std::string_view text, char separator) {
  // The pieces are views into the text given, so that must outlive them. A piece of nothing but
  // spaces is kept and trims to an empty view, which is why ApplyDeclarations still tests for an
  // empty value.
  Vector<std::string_view> pieces;
  size_t start = 0;
  // Running one step past the last character lets the same branch close the final piece, which has
  // no separator after it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (i > start) pieces.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else if (IsQuote(text[i])) {
      // Jumps to the closing quote, so 'Times New Roman',serif split at spaces stays one piece. A
      // quote that is not closed counts as an ordinary character.
      if (const size_t closing = text.find(text[i], i + 1); closing != text.npos) i = closing;
    }
  }
  return pieces;
}

void PutKeyword(KSCab style, const char* key, std::string_view keyword) {
  KSCabPutAtom(style, key, Intern(keyword));
}

void AppendFamilies(std::string_view names, KSCab families) {
  for (std::string_view name : Split(names, ',')) {
    // The quotes go before the name is interned, so a quoted and an unquoted spelling give the
    // same atom. The size test keeps a lone quote character from being taken as a pair.
    if (name.size() > 1 && IsQuote(name.front()) && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    PutKeyword(families, nullptr, name);
  }
}

// Of "100" to "900", the numbers that the shorthand takes as a weight.
bool IsWeightNumber(std::string_view word) {
  return word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word.substr(1) == "00";
}

// The value must not be empty, because its first character is read. A number counts by its first
// digit: "600" gives 6 * 100 = 600. Any other word gives 0.
int32_t ReadWeight(std::string_view value) {
  if (value == "bold") return kBoldWeight;
  if (value == "normal") return kNormalWeight;
  return KSisdigit(value.front()) ? (value.front() - '0') * 100 : 0;
}

// As 0xRRGGBB.
std::optional<uint32_t> ReadColor(std::string_view value) {
  uint32_t packed = 0;
  if (value.starts_with('#')) {
    for (const char c : value) {
      // Characters that are not hex digits are passed over, the leading "#" among them, so
      // "#FF8000" gives 0xFF8000.
      if (const std::optional<int> digit = HexDigitOf(c)) packed = packed << 4 | *digit;
    }
    return packed;
  }
  // Any value that starts with "r" is read as rgb(), by its first three numbers.
  if (!value.starts_with('r')) return std::nullopt;
  auto next = value.begin();
  for (int component = 0; component < 3; ++component) {
    next = std::find_if(next, value.end(), KSisdigit);
    // With fewer than three numbers there is no colour, so a name such as "red" ends here too.
    if (next == value.end()) return std::nullopt;
    uint32_t number = 0;
    for (; next != value.end() && KSisdigit(*next); ++next) number = number * 10 + (*next - '0');
    // For "rgb(255, 128, 0)" the value grows from 255 to 255 * 256 + 128 = 65408 and then to
    // 16744448, which is 0xFF8000.
    packed = (packed << 8) + number;
  }
  return packed;
}

// Each byte over 255, exactly: a 16.16 colour would round 128 to 0.501968.
void ApplyColor(std::string_view value, KSCab style) {
  const std::optional<uint32_t> packed = ReadColor(value);
  if (!packed) return;
  CabPtr color(KSCabNew());
  KSCabPutAtom(color.get(), nullptr, atoms::RGB);
  // Red, green and blue follow the atom of the colour space in this order; PackedRgb reads them
  // back from "1", "2" and "3".
  for (int shift = 16; shift >= 0; shift -= 8)
    KSCabPutDouble(color.get(), nullptr, (*packed >> shift & 0xFF) / 255.0);
  CabPutCab(style, kTextColor, std::move(color));
}

void ApplyAlignment(std::string_view value, KSCab style) {
  if (value == "left" || value == "center" || value == "right" || value == "justify")
    PutKeyword(style, kAlignment, value);
}

// Words act from left to right on two separate keys, so "underline line-through" sets both, and a
// word after "none" sets its key again.
void ApplyDecoration(std::string_view value, KSCab style) {
  std::string_view previous;
  for (const std::string_view word : Split(value, ' ')) {
    // In "double word" the first word has already stored "double"; the second replaces it with the
    // combined keyword.
    if (word == "word" && previous == "double") {
      PutKeyword(style, kUnderline, "double word");
    } else if (word == "underline" || word == "double" || word == "word") {
      PutKeyword(style, kUnderline, word);
    } else if (word == "line-through") {
      KSCabPutBool(style, kStrikethrough, true);
    } else if (word == "none") {
      // Both are written out rather than removed, so that they override what the style was copied
      // with.
      KSCabPutAtom(style, kUnderline, KSAtomNull);
      KSCabPutBool(style, kStrikethrough, false);
    }
    previous = word;
  }
}

void ApplyVerticalAlignment(std::string_view value, KSCab style) {
  if (value == "baseline") return;
  // The last sign decides, so "-6.0pt" lowers and "+6.0pt" raises. The distance is not kept;
  // RunStyle::Declarations derives a new one from the text size.
  const size_t sign = value.find_last_of("+-");
  const bool lowered = sign != value.npos && value[sign] == '-';
  KSCabPutBool(style, lowered ? kSubscript : kSuperscript, true);
}

void ApplyLineHeight(std::string_view value, KSCab style) {
  KSCabPutDouble(style, kLineSpacing, KSCheckedAtof(value));
}

void ApplyFamily(std::string_view value, KSCab style) {
  CabPtr families(KSCabNew());
  AppendFamilies(value, families.get());
  CabPutCab(style, kFontFamily, std::move(families));
}

void ApplySize(std::string_view value, KSCab style) {
  KSCabPutDouble(style, kTextSize, KSCheckedAtof(value));
}

void ApplyWeight(std::string_view value, KSCab style) {
  KSCabPutInt(style, kFontWeight, ReadWeight(value));
}

void ApplyFontStyle(std::string_view value, KSCab style) {
  PutKeyword(style, kFontStyle, value == "italic" ? value : "normal");
}

void ApplyStretch(std::string_view value, KSCab style) {
  if (IsFontStretch(value)) PutKeyword(style, kFontStretch, value);
}

// The shorthand first resets all that it can set.
void ApplyFont(std::string_view value, KSCab style) {
  // "normal" is a value that all three accept: it stores the keyword for style and stretch, and
  // 400 for the weight.
  for (const auto apply : {ApplyFontStyle, ApplyWeight, ApplyStretch}) apply("normal", style);
  KSCabPutDouble(style, kTextSize, 0);
  KSCabRemove(style, kFontFamily);

  CabPtr families(KSCabNew());
  for (const std::string_view word : Split(value, ' ')) {
    const bool is_number = KSisdigit(word.front());
    if (word == "italic") {
      // Weights are tested before sizes because both begin with a digit: "700" is a weight, while
      // "12pt" falls through to the size.
      ApplyFontStyle(word, style);
    } else if (word == "bold" || IsWeightNumber(word)) {
      ApplyWeight(word, style);
    } else if (is_number) {
      ApplySize(word, style);
    } else if (word != "normal") {
      // Names may be spread over several words. "Helvetica, serif" arrives as "Helvetica," and
      // "serif", and the comma left at the end of the first adds no name.
      AppendFamilies(word, families.get());
    }
  }
  // Without a name the key stays removed, instead of holding an empty cabinet.
  if (KSCabNumEntries(families.get())) CabPutCab(style, kFontFamily, std::move(families));
}

struct Property {
  std::string_view name;
  void (*apply)(std::string_view value, KSCab style);
};
// Names are matched exactly, case included, and a property that is not listed here is ignored. All
// handlers share one signature and may count on a value that is not empty.
constexpr Property kProperties[] = {{"color", ApplyColor},
                                    {"font", ApplyFont},
                                    {"font-family", ApplyFamily},
                                    {"font-size", ApplySize},
                                    {"font-stretch", ApplyStretch},
                                    {"font-style", ApplyFontStyle},
                                    {"font-weight", ApplyWeight},
                                    {"line-height", ApplyLineHeight},
                                    {"text-align", ApplyAlignment},
                                    {"text-decoration", ApplyDecoration},
                                    {"vertical-align", ApplyVerticalAlignment}};

}  // namespace

bool ApplyDeclarations(std::string_view utf8, KSCab style) {
  bool colors_read = true;
  for (const std::string_view declaration : Split(utf8, ';')) {
    const Vector<std::string_view> sides = Split(declaration, ':');
    // "color:" has an empty value; a declaration with a second ":" is no declaration at all.
    const bool empty_value = sides.size() == 1 && declaration.find(':') != declaration.npos;
    // Colours are checked here, apart from the handler, because ApplyColor returns nothing and
    // leaves the style as it was when it cannot read the value.
    if (!sides.empty() && sides[0] == "color" &&
        (empty_value || (sides.size() == 2 && !ReadColor(sides[1])))) {
      colors_read = false;
    }
    if (sides.size() != 2 || sides[1].empty()) continue;
    const Property* property = std::ranges::find(kProperties, sides[0], &Property::name);
    if (property != std::end(kProperties)) property->apply(sides[1], style);
  }
  return colors_read;
}

// The caller owns the result. The UTF-8 text is a temporary that lasts until ApplyDeclarations has
// returned, as the views cut from it need.
KSCab PDRichTextParseStyle(const KSUTF16* declarations) {
  CabPtr style(KSCabNew());
  // Inside markup an unreadable colour is passed over; a caller asking for one style is told.
  Require(ApplyDeclarations(Utf16ToUtf8(ViewOf(declarations)), style.get()));
  return style.release();
}

}  // namespace zolf
