// Arithmetic on 16.16 fixed-point numbers, beyond what zolf/geometry.h exports.
// Nothing raises.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zolf/geometry.h"

namespace zolf {

// A count of 1/65536 units, clamped to the range of KSFixed.
constexpr KSFixed SaturateFixed(int64_t units) {
  return static_cast<KSFixed>(std::clamp<int64_t>(units, kKSFixedMin, kKSFixedMax));
}

// Room for the longest text of a 16.16 number: "-32768." and nine places.
inline constexpr size_t kFixedTextBytes = 17;
// Writes the text that KSFixedToCString gives, without a terminator, from `text` on, which has
// kFixedTextBytes of room; returns its end.
char* FixedToChars(KSFixed value, char* text, int16_t precision);

// A whole number, saturated.
constexpr KSFixed KSFixedFromInt(int32_t value) {
  return SaturateFixed(int64_t{value} * kKSFixedOne);
}

// The nearest whole number; halves round upwards.
constexpr int32_t KSFixedRoundToInt(KSFixed value) {
  return static_cast<int32_t>((int64_t{value} + kKSFixedHalf) >> 16);
}

constexpr double KSFixedToDouble(KSFixed value) { return value / 65536.0; }
// As KSFixedToFloat, for callers that convert for every glyph run.
constexpr float FixedToFloat(KSFixed value) { return static_cast<float>(value) * 0x1p-16f; }

// The nearest value, saturated; halves round away from zero and NaN gives kKSFixedMin.
KSFixed KSDoubleToFixed(double value);
// The same, computed in single precision.
KSFixed KSFloatToFixedRound(float value);

// As KSFixedMul, except that a product of whole numbers saturates at the whole number 32767.
KSFixed KSFixedMulFast(KSFixed a, KSFixed b);
// The sum, saturated; an infinite operand decides the result.
KSFixed KSFixedAddSaturate(KSFixed a, KSFixed b);
// a / b, truncated; dividing by zero gives an infinity.
KSFixed KSFixedFromRatio16(int16_t a, int16_t b);
// The length of the vector (a, b).
KSFixed KSFixedHypot(KSFixed a, KSFixed b);

}  // namespace zolf
