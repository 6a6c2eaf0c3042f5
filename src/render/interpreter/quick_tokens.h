// Short cuts past the lexer for the two kinds of token that most of a content stream consists of:
// plain numbers and operators. They leave everything else, and every doubtful case, to the lexer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "syntax/byte_cursor.h"

namespace zolf {

struct QuickNumber {
  double value;
  bool is_real;
};

// Like the lexer, takes one white-space byte with the token that it ends.
inline bool FinishQuickToken(ByteCursor& input, ByteSpan window, size_t size) {
  if (size == window.size() || !HasClass(window[size], kEndsToken)) return false;
  input.Advance(size + (HasClass(window[size], kWhiteSpace) ? 1 : 0));
  return true;
}

// A minus sign, up to nine digits, a period and up to nine more, each optional. The input must
// stand at a token.
inline bool ReadQuickNumber(ByteCursor& input, QuickNumber& number) {
  static constexpr std::array kScales = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const ByteSpan window = input.Window();
  const bool negative = window[0] == '-';
  size_t size = negative ? 1 : 0;
  int64_t digits = 0;
  const auto take_digits = [&] {
    const size_t start = size, limit = std::min(window.size(), start + kScales.size() - 1);
    while (size < limit && IsDecimalDigit(window[size]))
      digits = digits * 10 + window[size++] - '0';
    return size - start;
  };

  const size_t whole = take_digits();
  number.is_real = size < window.size() && window[size] == '.';
  size += number.is_real ? 1 : 0;
  const size_t decimals = number.is_real ? take_digits() : 0;
  if (whole + decimals == 0 || !FinishQuickToken(input, window, size)) return false;
  number.value = static_cast<double>(negative ? -digits : digits);
  if (number.is_real) number.value /= kScales[decimals];
  return true;
}

// Empty unless the input stands at a keyword that cannot be a number.
inline std::string_view ReadQuickKeyword(ByteCursor& input) {
  const ByteSpan window = input.Window();
  if (window[0] == '[' || window[0] == ']') {
    input.Advance(1);
    return AsChars(window.first(1));
  }
  if (HasClass(window[0], kNumberChar)) return {};
  size_t size = 0;
  while (size < window.size() && !HasClass(window[size], kEndsToken)) ++size;
  if (size == 0 || !FinishQuickToken(input, window, size)) return {};
  return AsChars(window.first(size));
}

}  // namespace zolf
