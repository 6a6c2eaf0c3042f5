// Conversions between numbers and decimal text. None depends on the process's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zolf/base.h"

namespace zolf {

// A double rounded to decimal digits: its magnitude is 0.d1d2d3... times ten to `point`.
struct DecimalDigits {
  static constexpr int kMaxDigits = 17;

  // The digit at `index`, with zeros on both sides of the stored ones.
  char At(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
  bool IsZero() const { return count == 0; }

  char digits[kMaxDigits] = {};
  int count = 0;  // without trailing zeros; none when the value rounds to zero
  int point = 0;
  bool negative = false;
};

enum class DigitMode { kSignificant, kFraction };

// Rounds a finite value once, half up, to so many significant or fraction digits. Subnormal values
// count as zero.
DecimalDigits KSDoubleToDigits(double value, int digits, DigitMode mode);

// Writes exactly `precision` (at most 10) decimals; the empty text when they do not fit or the
// value is not finite.
void KSDoubleToCString(double value, char* buffer, size_t size, uint32_t precision);
// These cut a text that does not fit.
void KSInt32ToCString(int32_t value, char* buffer, size_t size);
void KSUns32ToCString(uint32_t value, char* buffer, size_t size);

// Reads white space, a sign, white space and digits, wrapping. Returns the position after them.
const char* KSParseInt32(const char* text, int32_t* value);
int32_t KSCStringToInt32(const char* text);
// Reads "-", digits, "." and digits, each of them optional, and nothing else.
double KSCStringToDouble(const char* text);
// What a floating-point error of the C run time raises: its domain error (error number 33), and
// any other. Neither carries data.
inline constexpr KSErrorCode kErrFloatDomain = 0x00000204;
inline constexpr KSErrorCode kErrFloatOther = 0x00000207;
// Raises for a C run-time floating-point error number; 0, which is no error, is a caller's slip
// that the assert hook hears of first.
[[noreturn]] void KSRaiseFloatError(int32_t error_number);

// Reads a number as atof does in the C locale; beyond a double's range it is infinite or zero.
double KSCheckedAtof(std::string_view text);
// Reads a number as strtod does in the C locale, and sets `used` (if given) to the count of bytes
// read, white space included, or to 0 when there is no number.
double KSCheckedStrtod(std::string_view text, size_t* used);

}  // namespace zolf
