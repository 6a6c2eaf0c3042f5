/*
 * Compares, parses and copies text given as string views, so that lengths rather than zero bytes
 * bound what is read, and copies get their zeros added here.
 */
#include "values/c_strings.h"

#include <algorithm>

namespace zolf {

int KSstricmp(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const auto upper_at = [i](std::string_view text) {
      // Past its end a text reads as 0, so "ab" against "ABC" gives 0 - 67 = -67.
      return i < text.size() ? static_cast<signed char>(KStoupper(text[i])) : 0;
    };
    if (const int difference = upper_at(a) - upper_at(b)) return difference;
  }
  return 0;
}

int32_t KSatoi(std::string_view text) {
  while (!text.empty() && KSisspace(text.front())) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // One past INT32_MAX, so that -2147483648 stays exact. Holding the magnitude here at each digit
  // keeps the multiplication from overflowing, however long the number.
  constexpr int64_t kBeyond = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (const char c : text) {
    if (!KSisdigit(c)) break;
    magnitude = std::min(magnitude * 10 + (c - '0'), kBeyond);
  }
  return static_cast<int32_t>(
      std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
}

Block<char> KSstrdup(std::string_view string, size_t zeros) {
  Block<char> copy(static_cast<char*>(KSmallocOrRaise(string.size() + zeros)));
  std::fill_n(copy.get() + string.copy(copy.get(), string.size()), zeros, '\0');
  return copy;
}

bool KSstrcpy_safe(char* buffer, size_t size, std::string_view source) {
  if (!buffer || size == 0) return false;
  // One byte is kept for the NUL: with a size of 4, "abcd" becomes "abc" and the result is false.
  const size_t count = source.copy(buffer, size - 1);
  buffer[count] = '\0';
  return count == source.size();
}

}  // namespace zolf
