#include "metadata/name_escaper.h"

#include <algorithm>
#include <cstdio>

namespace zolf {
namespace {

constexpr char16_t kEscape = 0x2182;

struct Range {
  char16_t first, last;
};

bool InRanges(char16_t unit, std::initializer_list<Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [unit](Range r) { return unit >= r.first && unit <= r.last; });
}

// XML 1.0, Appendix B: BaseChar and Ideographic, for the scripts up to Cyrillic and the CJK
// ideographs; further letters count as letters by block.
bool IsLetter(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return InRanges(
      c, {{0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0xFF},     {0x100, 0x131},   {0x134, 0x13E},
          {0x141, 0x148},   {0x14A, 0x17E},   {0x180, 0x1C3},   {0x1CD, 0x1F0},   {0x1F4, 0x1F5},
          {0x1FA, 0x217},   {0x250, 0x2A8},   {0x2BB, 0x2C1},   {0x386, 0x386},   {0x388, 0x38A},
          {0x38C, 0x38C},   {0x38E, 0x3A1},   {0x3A3, 0x3CE},   {0x3D0, 0x3D6},   {0x3DA, 0x3DA},
          {0x3DC, 0x3DC},   {0x3DE, 0x3DE},   {0x3E0, 0x3E0},   {0x3E2, 0x3F3},   {0x401, 0x40C},
          {0x40E, 0x44F},   {0x451, 0x45C},   {0x45E, 0x481},   {0x490, 0x4C4},   {0x4C7, 0x4C8},
          {0x4CB, 0x4CC},   {0x4D0, 0x4EB},   {0x4EE, 0x4F5},   {0x4F8, 0x4F9},   {0x531, 0x556},
          {0x561, 0x586},   {0x5D0, 0x5EA},   {0x621, 0x63A},   {0x641, 0x64A},   {0x1E00, 0x1E9B},
          {0x1EA0, 0x1EF9}, {0x1F00, 0x1FFC}, {0x3041, 0x3094}, {0x30A1, 0x30FA}, {0x3105, 0x312C},
          {0xAC00, 0xD7A3}, {0x4E00, 0x9FA5}, {0x3007, 0x3007}, {0x3021, 0x3029}});
}

bool IsDigit(char16_t c) {
  return (c >= '0' && c <= '9') || InRanges(c, {{0x660, 0x669},
                                                {0x6F0, 0x6F9},
                                                {0x966, 0x96F},
                                                {0x9E6, 0x9EF},
                                                {0xA66, 0xA6F},
                                                {0xAE6, 0xAEF},
                                                {0xB66, 0xB6F},
                                                {0xBE7, 0xBEF},
                                                {0xC66, 0xC6F},
                                                {0xCE6, 0xCEF},
                                                {0xD66, 0xD6F},
                                                {0xE50, 0xE59},
                                                {0xED0, 0xED9},
                                                {0xF20, 0xF29}});
}

bool IsCombiningOrExtender(char16_t c) {
  return InRanges(
      c, {{0x300, 0x345}, {0x360, 0x361},   {0x483, 0x486},   {0x591, 0x5A1},   {0x5A3, 0x5B9},
          {0x5BB, 0x5BD}, {0x5BF, 0x5BF},   {0x5C1, 0x5C2},   {0x5C4, 0x5C4},   {0x64B, 0x652},
          {0x670, 0x670}, {0x20D0, 0x20DC}, {0x20E1, 0x20E1}, {0x302A, 0x302F}, {0x3099, 0x309A},
          {0xB7, 0xB7},   {0x2D0, 0x2D1},   {0x387, 0x387},   {0x640, 0x640},   {0xE46, 0xE46},
          {0xEC6, 0xEC6}, {0x3005, 0x3005}, {0x3031, 0x3035}, {0x309D, 0x309E}, {0x30FC, 0x30FE}});
}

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
    i += 4;
  }
  return FromUnits(out);
}

}  // namespace zolf
