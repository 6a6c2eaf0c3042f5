// C strings at the library's boundary: copies that never overrun, and ASCII character tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/memory.h"

namespace zolf {

constexpr bool KSisdigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool KSisalpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool KSisalnum(char32_t c) { return KSisalpha(c) || KSisdigit(c); }
constexpr bool KSisspace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char KStolower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }
constexpr char KStoupper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

constexpr std::optional<int> HexDigitOf(char32_t c) {
  if (KSisdigit(c)) return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return std::nullopt;
}

// A null string counts as an empty one.
template <class Char>
constexpr std::basic_string_view<Char> ViewOf(const Char* string) {
  return string ? std::basic_string_view<Char>(string) : std::basic_string_view<Char>();
}

// Compares as if both were in upper case.
int KSstricmp(std::string_view a, std::string_view b);

// The number at the head of a text as atoi reads it (blanks, a sign, then digits; 0 when there are
// none), held at the nearest end of the 32-bit range where atoi's result would be undefined.
int32_t KSatoi(std::string_view text);

// A copy followed by `zeros` zero bytes (one for a C string, two for UTF-16), which a host can free
// with KSfree. Raises kErrNoMemory.
Block<char> KSstrdup(std::string_view string, size_t zeros = 1);

// Writes what fits `size` bytes with its NUL, and gives false when that is not all of it. A null or
// empty buffer is left alone.
bool KSstrcpy_safe(char* buffer, size_t size, std::string_view source);

}  // namespace zolf
