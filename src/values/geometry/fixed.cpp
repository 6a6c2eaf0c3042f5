#include "values/geometry/fixed.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "values/c_strings.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

constexpr int32_t kMaxWhole = 32767;

// Decimal fractions are worked on in units of 2^-28.
constexpr int kFractionBits = 28;
constexpr int kExtraBits = kFractionBits - 16;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
// The weight of each decimal place.
constexpr uint32_t kPlaceWeights[] = {kFractionMask, 26843545, 2684354, 268435, 26843,
                                      2684,          268,      26,      2,      0};
constexpr int kMaxPlaces = 9;
static_assert(kFixedTextBytes == sizeof "-32768." + kMaxPlaces);

constexpr bool IsWhole(KSFixed value) { return value % kKSFixedOne == 0; }

}  // namespace

KSFixed KSDoubleToFixed(double value) { return KSDoubleToInt32Saturate(value * kKSFixedOne); }

KSFixed KSFloatToFixedRound(float value) {
  const float units = value * 65536.0f;
  if (units >= 0x1p31f) return kKSFixedMax;
  // The half is added in double: from 2^23 up a float cannot hold it, and would round an odd
  // number of units up to the next even one.
  const double whole = units;
  return TruncateOrMin(whole < 0 ? whole - 0.5 : whole + 0.5);
}

KSFixed KSFixedMulFast(KSFixed a, KSFixed b) {
  const KSFixed product = KSFixedMul(a, b);
  const bool by_unit = std::abs(int64_t{a}) == kKSFixedOne || std::abs(int64_t{b}) == kKSFixedOne;
  if (product == kKSFixedMax && !by_unit && IsWhole(a) && IsWhole(b)) {
    return KSFixedFromInt(kMaxWhole);
  }
  return product;
}

KSFixed KSFixedAddSaturate(KSFixed a, KSFixed b) {
  if (a == kKSFixedMax || b == kKSFixedMax) return kKSFixedMax;
  if (a == kKSFixedMin || b == kKSFixedMin) return kKSFixedMin;
  return SaturateFixed(int64_t{a} + b);
}

KSFixed KSFixedFromRatio16(int16_t a, int16_t b) {
  if (b == 0) return a < 0 ? kKSFixedMin : kKSFixedMax;
  return SaturateFixed(int64_t{a} * kKSFixedOne / b);
}

KSFixed KSFixedHypot(KSFixed a, KSFixed b) {
  if (a == 0 || b == 0) return static_cast<KSFixed>(std::abs(int64_t{a} + b));
  const KSFixed square = KSFixedAddSaturate(KSFixedMul(a, a), KSFixedMul(b, b));
  if (square < kKSFixedMax) {
    return static_cast<KSFixed>(std::sqrt(KSFixedToDouble(square)) * kKSFixedOne);
  }
  const double x = KSFixedToDouble(a);
  const double y = KSFixedToDouble(b);
  return KSDoubleToFixed(std::sqrt(x * x + y * y));
}

char* FixedToChars(KSFixed value, char* text, int16_t precision) {
  int places = std::clamp<int>(precision, 0, kMaxPlaces);
  const auto magnitude = static_cast<uint32_t>(std::abs(int64_t{value}));
  uint32_t fraction = (magnitude % kKSFixedOne << kExtraBits) + 1 + kPlaceWeights[places] / 2;
  uint32_t whole = magnitude / kKSFixedOne + (fraction >> kFractionBits);
  fraction &= kFractionMask;
  if (whole > kMaxWhole) {
    whole = value < 0 ? kMaxWhole + 1 : kMaxWhole;
    fraction = value < 0 ? 0 : kFractionMask;
  }
  // What is left below the weight of the last place is only the rounding that was added.
  const auto has_more_digits = [&] { return fraction > kPlaceWeights[places]; };

  char* end = text;
  if (value < 0 && (whole != 0 || has_more_digits())) *end++ = '-';
  end = std::to_chars(end, text + kFixedTextBytes, whole).ptr;
  if (has_more_digits()) *end++ = '.';
  for (; has_more_digits(); --places) {
    fraction *= 10;
    *end++ = static_cast<char>('0' + (fraction >> kFractionBits));
    fraction &= kFractionMask;
  }
  return end;
}

}  // namespace zolf

using namespace zolf;

KSFixed KSFixedMul(KSFixed a, KSFixed b) {
  return SaturateFixed((int64_t{a} * b + kKSFixedHalf) >> 16);
}

KSFixed KSFixedDiv(KSFixed a, KSFixed b) {
  if (b == 0) return a < 0 ? kKSFixedMin : kKSFixedMax;
  const int64_t twice = int64_t{a} * 2 * kKSFixedOne / b;
  return SaturateFixed((twice + (twice < 0 ? -1 : 1)) / 2);
}

float KSFixedToFloat(KSFixed value) { return zolf::FixedToFloat(value); }

KSFixed FloatToKSFixed(double value) { return KSFloatToFixedRound(KSDoubleToFloatClamp(value)); }

KSFixed KSCStringToFixed(const char* text) {
  if (!text) return 0;
  while (KSisspace(*text)) ++text;
  const bool negative = *text == '-';
  if (negative || *text == '+') ++text;

  int64_t whole = 0;
  for (; KSisdigit(*text) && whole <= kMaxWhole; ++text) whole = whole * 10 + (*text - '0');
  uint32_t fraction = 1u << (kExtraBits - 1);
  if (*text == '.') {
    for (int place = 1; place < kMaxPlaces && KSisdigit(text[place]); ++place) {
      fraction += (text[place] - '0') * kPlaceWeights[place];
    }
  }
  const int64_t units = whole * kKSFixedOne + (fraction >> kExtraBits);
  return SaturateFixed(negative ? -units : units);
}

void KSFixedToCString(KSFixed value, char* buffer, size_t size, int16_t precision) {
  char text[kFixedTextBytes];
  KSstrcpy_safe(buffer, size, {text, FixedToChars(value, text, precision)});
}
