/*
 * Converts doubles and integers to narrower types, either raising kErrNumberOutOfRange or falling
 * back to a limit. The raising functions check the range before the cast, because casting a double
 * that does not fit is undefined in C++. Rounding to integers adds a half away from zero and then
 * truncates.
 */
#include "values/numbers/checked.h"

#include <cmath>
#include <limits>

#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr double kFloatMax = std::numeric_limits<float>::max();

// Callers phrase the condition as what must hold, so NaN, which fails every such comparison,
// raises.
void RequireInRange(bool in_range) { Require(in_range, kErrNumberOutOfRange); }

double AddHalfAwayFromZero(double value) { return value < 0 ? value - 0.5 : value + 0.5; }

// The upper bound is exclusive: INT64_MAX has no exact double and would round up to 2^63, which
// does not fit.
bool FitsInt64(double value) { return value >= -0x1p63 && value < 0x1p63; }

}  // namespace

void RaiseOutOfRange() { Raise(kErrNumberOutOfRange); }

int32_t KSDoubleToInt32Trunc(double value) {
  RequireInRange(value >= INT32_MIN && value <= INT32_MAX);
  return static_cast<int32_t>(value);
}

uint32_t KSDoubleToUns32Trunc(double value) {
  RequireInRange(value >= 0 && value <= UINT32_MAX);
  return static_cast<uint32_t>(value);
}

int64_t KSDoubleToInt64Trunc(double value) {
  RequireInRange(FitsInt64(value));
  return static_cast<int64_t>(value);
}

uint64_t KSDoubleToUns64Trunc(double value) {
  RequireInRange(value >= 0 && value < 0x1p64);
  return static_cast<uint64_t>(value);
}

int32_t KSDoubleToInt32Round(double value) {
  // The range is half a unit wider at both ends, for values that still round into it. 2147483647.4
  // passes, and the saturating call then gives INT32_MAX.
  RequireInRange(value > INT32_MIN - 0.5 && value < INT32_MAX + 0.5);
  return KSDoubleToInt32Saturate(value);
}

int64_t KSDoubleToInt64Round(double value) {
  return KSDoubleToInt64Trunc(AddHalfAwayFromZero(value));
}

KSFixed KSDoubleToFixedChecked(double value) {
  RequireInRange(std::fabs(value) <= 32768);
  return KSDoubleToFixed(value);
}

// The whole part of a fixed-point number has 16 bits, so 32768 raises here.
KSFixed KSInt64ToFixedChecked(int64_t value) { return KSFixedFromInt(CheckedCast<int16_t>(value)); }

float KSDoubleToFloatChecked(double value) {
  RequireInRange(std::fabs(value) <= kFloatMax);
  return static_cast<float>(value);
}

int32_t KSDoubleToInt32Saturate(double value) {
  // NaN fails this comparison and reaches TruncateOrMin, which gives INT32_MIN.
  return value >= INT32_MAX ? INT32_MAX : TruncateOrMin(AddHalfAwayFromZero(value));
}

int32_t TruncateOrMin(double value) {
  return value >= INT32_MIN && value < 0x1p31 ? static_cast<int32_t>(value) : INT32_MIN;
}

int64_t TruncateOrMin64(double value) {
  return FitsInt64(value) ? static_cast<int64_t>(value) : INT64_MIN;
}

float KSDoubleToFloatClamp(double value) {
  return static_cast<float>(value > kFloatMax ? kFloatMax : value);
}

}  // namespace zolf
