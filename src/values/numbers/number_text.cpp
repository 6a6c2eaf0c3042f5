#include "values/numbers/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

// So many digits beyond those that are kept that their own rounding cannot reach them.
constexpr int kExpandedDigits = 40;
constexpr int kMaxTextPrecision = 10;
constexpr size_t kMaxWholeDigits = std::numeric_limits<double>::max_exponent10 + 1;

void RoundUp(DecimalDigits& number) {
  while (number.count > 0 && number.digits[number.count - 1] == '9') --number.count;
  if (number.count > 0) {
    ++number.digits[number.count - 1];
    return;
  }
  number.digits[number.count++] = '1';
  ++number.point;
}

void WriteInteger(int64_t value, char* buffer, size_t size) {
  char text[sizeof "-2147483648"];
  KSstrcpy_safe(buffer, size, {text, std::to_chars(text, std::end(text), value).ptr});
}

// Whether a number that no double can hold is too large, rather than too small.
bool IsHuge(std::string_view number) {
  const size_t mark = number.find_first_of("eEpP");
  if (mark != std::string_view::npos) return number.substr(mark + 1, 1) != "-";
  return number.find_first_not_of('0') != number.find('.');
}

// The powers of ten that a double holds exactly.
constexpr auto kExactPowersOfTen = [] {
  std::array<double, 23> powers = {1};
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The exponent of the leading decimal digit of a normal positive value, or one off where the value
// is within rounding of a power of ten; the checks of RoundedByScaling catch those. Cheaper than a
// logarithm: a value of 2^(b - 1) or more but less than 2^b has one of two decimal exponents.
int DecimalExponent(double magnitude) {
  constexpr double kLog10Of2 = 0.30102999566398120;
  const int binary = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  const int exponent = static_cast<int>(std::floor(binary * kLog10Of2));
  const int next = exponent + 1;
  if (std::abs(next) >= std::ssize(kExactPowersOfTen)) return exponent;
  const double power = kExactPowersOfTen[static_cast<size_t>(std::abs(next))];
  const bool reaches_next = next >= 0 ? magnitude >= power : magnitude * power >= 1;
  return reaches_next ? next : exponent;
}

// Rounds with one multiplication or division, where that leaves no doubt. Up to 15 digits kept, the
// scaled value is within a sixteenth of a unit of the exact one, so the digit after the kept ones
// is sure unless the value is near a tie, or so near a power of ten that its point is in doubt.
// Those are left to the long expansion, which most numbers do without.
std::optional<DecimalDigits> RoundedByScaling(double magnitude, int digits, DigitMode mode) {
  constexpr int kMostKept = 15;
  constexpr double kDoubt = 0.125;
  const int exponent = DecimalExponent(magnitude);
  const int64_t wanted = int64_t{digits} + (mode == DigitMode::kFraction ? exponent + 1 : 0);
  const int64_t scale = wanted - 1 - exponent;
  if (wanted < 1 || wanted > kMostKept || std::abs(scale) >= std::ssize(kExactPowersOfTen)) {
    return std::nullopt;
  }
  const double power = kExactPowersOfTen[static_cast<size_t>(std::abs(scale))];
  const double scaled = scale >= 0 ? magnitude * power : magnitude / power;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  const double least = kExactPowersOfTen[static_cast<size_t>(wanted - 1)];
  if (std::abs(fraction - 0.5) <= kDoubt || whole <= least || whole >= 10 * least - 1) {
    return std::nullopt;
  }

  DecimalDigits number;
  char* end = std::to_chars(number.digits, number.digits + DecimalDigits::kMaxDigits,
                            static_cast<uint64_t>(whole) + (fraction > 0.5))
                  .ptr;
  while (end[-1] == '0') --end;
  number.count = static_cast<int>(end - number.digits);
  number.point = exponent + 1;
  return number;
}

}  // namespace

DecimalDigits KSDoubleToDigits(double value, int digits, DigitMode mode) {
  DecimalDigits number;
  if (!std::isnormal(value)) return number;
  number.negative = value < 0;
  if (std::optional<DecimalDigits> rounded = RoundedByScaling(std::fabs(value), digits, mode)) {
    rounded->negative = number.negative;
    return *rounded;
  }

  // The expansion reads "d.ddd...e+xx"; moving the first digit onto the point joins the digits.
  char text[kExpandedDigits + sizeof ".e+308"] = {};
  std::to_chars(text, std::end(text), std::fabs(value), std::chars_format::scientific,
                kExpandedDigits - 1);
  text[1] = text[0];
  const char* const expansion = text + 1;
  number.point = KSCStringToInt32(expansion + kExpandedDigits + 1) + 1;

  const int64_t wanted = int64_t{digits} + (mode == DigitMode::kFraction ? number.point : 0);
  if (wanted >= 0) {
    number.count = static_cast<int>(std::min<int64_t>(wanted, DecimalDigits::kMaxDigits));
    std::copy_n(expansion, number.count, number.digits);
    if (expansion[number.count] >= '5') RoundUp(number);
  }
  while (number.count > 0 && number.digits[number.count - 1] == '0') --number.count;
  if (number.IsZero()) number.point = 0;
  return number;
}

void KSDoubleToCString(double value, char* buffer, size_t size, uint32_t precision) {
  if (!buffer || size == 0) return KSAssertFailed(__FILE__, __LINE__, "s != NULL && size > 0");
  if (precision > kMaxTextPrecision) {
    KSAssertFailed(__FILE__, __LINE__, "precision <= maxSupportedPrecision");
  }
  KSstrcpy_safe(buffer, size, "");
  if (!std::isfinite(value)) return;
  const int places = static_cast<int>(std::min<uint32_t>(precision, kMaxTextPrecision));
  const DecimalDigits number = KSDoubleToDigits(value, places, DigitMode::kFraction);

  char text[kMaxWholeDigits + kMaxTextPrecision + sizeof "-."];
  size_t length = 0;
  if (value < 0) text[length++] = '-';
  for (int i = std::min(number.point - 1, 0); i < number.point; ++i) text[length++] = number.At(i);
  text[length++] = '.';
  for (int i = 0; i < places; ++i) text[length++] = number.At(number.point + i);
  // The point needs its room even when no decimals follow and it is left out.
  if (length < size) KSstrcpy_safe(buffer, size, {text, places > 0 ? length : length - 1});
}

void KSInt32ToCString(int32_t value, char* buffer, size_t size) {
  WriteInteger(value, buffer, size);
}

void KSUns32ToCString(uint32_t value, char* buffer, size_t size) {
  WriteInteger(value, buffer, size);
}

const char* KSParseInt32(const char* text, int32_t* value) {
  while (KSisspace(*text)) ++text;
  const bool negative = *text == '-';
  if (negative || *text == '+') ++text;
  while (KSisspace(*text)) ++text;
  uint32_t magnitude = 0;
  for (; KSisdigit(*text); ++text) magnitude = magnitude * 10 + (*text - '0');
  *value = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
  return text;
}

int32_t KSCStringToInt32(const char* text) {
  int32_t value = 0;
  KSParseInt32(text, &value);
  return value;
}

double KSCStringToDouble(const char* text) {
  if (!text) {
    KSAssertFailed(__FILE__, __LINE__, "s != NULL");
    return 0;
  }
  const char* end = text;
  if (*end == '-') ++end;
  while (KSisdigit(*end)) ++end;
  if (*end == '.') ++end;
  while (KSisdigit(*end)) ++end;
  return KSCheckedAtof({text, end});
}

void KSRaiseFloatError(int32_t error_number) {
  constexpr int32_t kDomainError = 33;
  if (error_number == 0) KSAssertFailed(__FILE__, __LINE__, "false");
  Raise(error_number == kDomainError ? kErrFloatDomain : kErrFloatOther);
}

double KSCheckedAtof(std::string_view text) { return KSCheckedStrtod(text, nullptr); }

double KSCheckedStrtod(std::string_view text, size_t* used) {
  const char* const start = text.data();
  if (used) *used = 0;
  while (!text.empty() && KSisspace(text.front())) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const bool is_hex = text.starts_with("0x") || text.starts_with("0X");
  if (is_hex) text.remove_prefix(2);
  const double zero = negative ? -0.0 : 0.0;
  // "0x" without hexadecimal digits after it is the number 0 followed by "x".
  const auto only_zero = [&] {
    if (used) *used = static_cast<size_t>(text.data() - 1 - start);
    return zero;
  };
  if (text.empty() || text.starts_with('-')) return is_hex ? only_zero() : 0;

  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value,
                      is_hex ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::invalid_argument) return is_hex ? only_zero() : 0;
  if (used) *used = static_cast<size_t>(end - start);
  if (error == std::errc::result_out_of_range) value = IsHuge({text.data(), end}) ? HUGE_VAL : 0;
  return negative ? -value : value;
}

}  // namespace zolf
