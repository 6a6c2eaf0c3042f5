// The character classes of PDF syntax (ISO 32000-1, 7.2.2), one table look-up each.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolf {

// What a byte source gives when it has no more bytes.
inline constexpr int kEndOfInput = -1;

enum CharClass : uint8_t {
  kEndsToken = 1,
  kWhiteSpace = 2,
  kHexDigit = 4,
  kOctalDigit = 8,
  kEndOfLine = 16,
  kIntegerChar = 32,
  kNumberChar = 64,
  kDelimiter = 128,
};

// Indexed by the byte plus one, so that entry 0 describes the end of the data.
inline constexpr std::array<uint8_t, 257> CosCharClassTable = [] {
  using namespace std::string_view_literals;
  std::array<uint8_t, 257> table{};
  auto add = [&table](std::string_view members, int classes) {
    for (char member : members) table[static_cast<uint8_t>(member) + 1] |= classes;
  };
  table[0] = kEndsToken | kEndOfLine | kDelimiter;
  add("\0\t\n\f\r "sv, kEndsToken | kWhiteSpace);
  add("\0()<>[]{}"sv, kEndsToken | kDelimiter);
  add("%/"sv, kEndsToken);
  add("\0\n\r"sv, kEndOfLine);
  add("0123456789ABCDEFabcdef"sv, kHexDigit);
  add("01234567"sv, kOctalDigit);
  add("+-0123456789"sv, kIntegerChar | kNumberChar);
  add("."sv, kNumberChar);
  return table;
}();

// `c` is a byte value from 0 to 255, or kEndOfInput.
constexpr uint8_t ClassOf(int c) { return CosCharClassTable[c + 1]; }
constexpr bool HasClass(int c, CharClass wanted) { return (ClassOf(c) & wanted) != 0; }
constexpr bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// `c` must be a hexadecimal digit.
constexpr int HexDigitValue(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace zolf
