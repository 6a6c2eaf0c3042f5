/*
 * Converts the text of number tokens by hand, without regard to locale. Both functions strip the
 * signs, then take runs of digits from the front of the view. Integers are checked for overflow at
 * each digit, while reals are limited by their count of whole digits.
 */
#include "syntax/numbers.h"

#include <algorithm>
#include <limits>

#include "runtime/error.h"
#include "syntax/char_class.h"

namespace zolf {
namespace {

// A whole part of up to 308 digits stays below the largest double, so it cannot become infinite.
constexpr size_t kMaxWholeDigits = std::numeric_limits<double>::max_exponent10;
constexpr size_t kExactFractionDigits = std::numeric_limits<uint64_t>::digits10;
constexpr size_t kMaxSignificantDigits = 15;

bool Take(std::string_view& text, char wanted) {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

std::string_view TakeDigits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && IsDecimalDigit(text[count])) ++count;
  const std::string_view digits(text.data(), count);
  text.remove_prefix(count);
  return digits;
}

// "25" gives 25 / 100, with a single rounding division. After a whole part, which is at least 1,
// digits past the 19th are too small to matter and are cut off.
double FractionValue(std::string_view digits, bool has_whole_part) {
  if (digits.size() > kExactFractionDigits && !has_whole_part) {
    // A long run of leading zeros must not use up the digits that count.
    double value = 0;
    double weight = 0.1;
    for (char digit : digits) {
      value += (digit - '0') * weight;
      weight /= 10;
    }
    return value;
  }
  uint64_t numerator = 0;
  uint64_t scale = 1;
  for (char digit : digits.substr(0, kExactFractionDigits)) {
    numerator = numerator * 10 + (digit - '0');
    scale *= 10;
  }
  return static_cast<double>(numerator) / static_cast<double>(scale);
}

// `whole` has no leading zeros.
size_t SignificantDigits(std::string_view whole, std::string_view fraction) {
  while (fraction.ends_with('0')) fraction.remove_suffix(1);
  // Zeros that only fix the magnitude do not count: 1200 and 0.0012 have two digits, 10.50 has
  // three.
  if (fraction.empty()) {
    while (whole.ends_with('0')) whole.remove_suffix(1);
  } else if (whole.empty()) {
    while (Take(fraction, '0')) {
    }
  }
  return whole.size() + fraction.size();
}

}  // namespace

int64_t ConvertInteger(std::string_view text) {
  const bool negative = Take(text, '-');
  if (!negative) Take(text, '+');
  const uint64_t limit = uint64_t{std::numeric_limits<int64_t>::max()} + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (char c : TakeDigits(text)) {
    const uint64_t digit = c - '0';
    // The limit is divided instead of multiplying the magnitude, so the test itself cannot
    // overflow.
    Require(magnitude <= (limit - digit) / 10, kErrNumberOutOfRange);
    magnitude = magnitude * 10 + digit;
  }
  // Negating as unsigned also works for the lowest value, whose magnitude does not fit in int64_t.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

ConvertedReal ConvertReal(std::string_view text) {
  // Repeated minus signs do not cancel out: "--5" is -5.
  bool negative = false;
  while (Take(text, '-')) negative = true;
  if (!negative) Take(text, '+');
  // Leading zeros go first, so that they count neither towards the limit on whole digits nor as
  // significant.
  while (Take(text, '0')) {
  }

  const std::string_view whole = TakeDigits(text);
  const bool has_period = Take(text, '.');
  const std::string_view fraction = TakeDigits(text);
  // Some producers run two numbers together, as in 1.5-2; the first one counts.
  const bool ends_well = text.empty() || (has_period && text.front() == '-');
  Require(ends_well && whole.size() <= kMaxWholeDigits, kErrUnknownTokenType);

  double value = 0;
  for (char digit : whole) value = value * 10 + (digit - '0');
  value += FractionValue(fraction, !whole.empty());
  const size_t digits = std::min(SignificantDigits(whole, fraction), kMaxSignificantDigits);
  return {negative ? -value : value, static_cast<uint8_t>(digits)};
}

}  // namespace zolf
