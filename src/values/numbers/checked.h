// Numeric conversions that raise kErrNumberOutOfRange instead of truncating, and a few that
// saturate. NaN is out of every range.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "zolf/geometry.h"

namespace zolf {

[[noreturn]] void RaiseOutOfRange();

// Converts between any two integer types.
template <std::integral To, std::integral From>
constexpr To CheckedCast(From value) {
  if (!std::in_range<To>(value)) RaiseOutOfRange();
  return static_cast<To>(value);
}

inline uint8_t KSUns32ToUns8Checked(uint32_t v) { return CheckedCast<uint8_t>(v); }
inline int16_t KSInt32ToInt16Checked(int32_t v) { return CheckedCast<int16_t>(v); }
inline uint16_t KSUns32ToUns16Checked(uint32_t v) { return CheckedCast<uint16_t>(v); }
inline uint16_t KSUns64ToUns16Checked(uint64_t v) { return CheckedCast<uint16_t>(v); }
inline int32_t KSUns32ToInt32Checked(uint32_t v) { return CheckedCast<int32_t>(v); }
inline int32_t KSUns64ToInt32Checked(uint64_t v) { return CheckedCast<int32_t>(v); }
inline int32_t KSInt64ToInt32Checked(int64_t v) { return CheckedCast<int32_t>(v); }
inline uint32_t KSInt32ToUns32Checked(int32_t v) { return CheckedCast<uint32_t>(v); }
inline uint32_t KSUns64ToUns32Checked(uint64_t v) { return CheckedCast<uint32_t>(v); }
inline uint64_t KSInt64ToUns64Checked(int64_t v) { return CheckedCast<uint64_t>(v); }

// Towards zero.
int32_t KSDoubleToInt32Trunc(double value);
uint32_t KSDoubleToUns32Trunc(double value);
int64_t KSDoubleToInt64Trunc(double value);
uint64_t KSDoubleToUns64Trunc(double value);

// To the nearest value; halves round away from zero.
int32_t KSDoubleToInt32Round(double value);
int64_t KSDoubleToInt64Round(double value);
// 32768 itself is accepted, as the largest fixed-point number.
KSFixed KSDoubleToFixedChecked(double value);
KSFixed KSInt64ToFixedChecked(int64_t value);
float KSDoubleToFloatChecked(double value);
// Every 64-bit integer lies within the range of a float.
inline float KSInt64ToFloatChecked(int64_t value) { return static_cast<float>(value); }

// The rest never raise.

// Rounds as KSDoubleToInt32Round does; NaN gives the least value.
int32_t KSDoubleToInt32Saturate(double value);
// Truncates; NaN and whatever does not fit give the least value.
int32_t TruncateOrMin(double value);
int64_t TruncateOrMin64(double value);
// Too large a value gives the largest float; too small a one gives minus infinity.
float KSDoubleToFloatClamp(double value);

// Stores a * b, if that fits.
[[nodiscard]] inline bool CheckedSizeMul(uint64_t a, uint64_t b, uint64_t* result) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return false;
  *result = product;
  return true;
}

}  // namespace zolf
