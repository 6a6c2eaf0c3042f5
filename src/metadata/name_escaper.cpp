/*
 * Escapes UTF-8 text for use in XML and turns it back, working on UTF-16 units in between. Each
 * public function decodes its input with ToUnits, builds a second string of units and encodes that
 * with FromUnits. Both escapers also escape U+2182 itself, so in their output the marker is
 * followed by four digits and XMLUnescape can tell it from ordinary text. Nothing is kept between
 * calls.
 */
#include "metadata/name_escaper.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace zolf {
namespace {

constexpr char16_t kEscape = 0x2182;

struct CharRange {
  char16_t first, last;
};

#include "metadata/xml_char_classes.inc"

template <size_t kCount>
bool InClass(char16_t unit, const CharRange (&ranges)[kCount]) {
  // The ranges are sorted: find the last that starts at or before the unit.
  const auto after = std::upper_bound(std::begin(ranges), std::end(ranges), unit,
                                      [](char16_t c, const CharRange& r) { return c < r.first; });
  // A unit before the first range leaves `after` at the beginning, where there is no earlier range
  // to look at.
  return after != std::begin(ranges) && unit <= (after - 1)->last;
}

// The classes of XML 1.0 (Fourth Edition), Appendix B.
bool IsLetter(char16_t c) { return InClass(c, kBaseChar) || InClass(c, kIdeographic); }
bool IsDigit(char16_t c) { return InClass(c, kDigit); }
bool IsCombiningOrExtender(char16_t c) {
  return InClass(c, kCombiningChar) || InClass(c, kExtender);
}

// Decoding is lenient: a stray continuation byte becomes a unit of its own value, and a sequence
// cut off by the end of the text yields the bits it has. Code points from U+10000 up become
// surrogate pairs, so U+1F600 gives 0xD83D and 0xDE00.
U16String ToUnits(std::string_view text) {
  U16String units;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
      code = code << 6 | (text[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (code >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  return units;
}

void AppendUtf8(String& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

String FromUnits(const U16String& units) {
  String out;
  for (size_t i = 0; i < units.size(); ++i) {
    // Only a high surrogate directly followed by a low one is joined; a lone half is encoded by
    // itself in three bytes.
    char32_t code = units[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    AppendUtf8(out, code);
  }
  return out;
}

void AppendEscaped(U16String& out, char16_t unit) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
  out += kEscape;
  for (const char* d = digits; *d; ++d) out += static_cast<char16_t>(*d);
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

String XMLNameEscape(std::string_view text) {
  const U16String units = ToUnits(text);
  U16String out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    // U+2182 is ruled out first because XML counts it as a letter. Digits, points, hyphens and
    // combining units may not start a name, so "2 b" becomes U+2182 "0032", U+2182 "0020", "b".
    const bool kept = c != kEscape &&
                      (IsLetter(c) || c == '_' ||
                       (i > 0 && (IsDigit(c) || c == '.' || c == '-' || IsCombiningOrExtender(c))));
    if (kept) {
      out += c;
    } else {
      AppendEscaped(out, c);
    }
  }
  return FromUnits(out);
}

String XMLValueEscape(std::string_view text) {
  const U16String units = ToUnits(text);
  U16String out;
  for (const char16_t c : units) {
    if (c == kEscape) {
      AppendEscaped(out, c);
    } else {
      out += c;
    }
  }
  return FromUnits(out);
}

String XMLUnescape(std::string_view text) {
  const U16String units = ToUnits(text);
  U16String out;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] != kEscape) {
      out += units[i];
      continue;
    }
    int value = 0;
    for (size_t k = 1; k <= 4; ++k) {
      const int digit = i + k < units.size() ? HexValue(units[i + k]) : -1;
      if (digit < 0) return String(text);
      value = value * 16 + digit;
    }
    out += static_cast<char16_t>(value);
    // Steps over the digits, while the loop's own increment passes the marker. Two escaped
    // surrogate halves end up side by side here, and FromUnits joins them again.
    i += 4;
  }
  return FromUnits(out);
}

}  // namespace zolf
