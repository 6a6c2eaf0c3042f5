/*
 * Runs the checked number conversions at the last values they accept and the first they refuse.
 * Refusals must raise kErrNumberOutOfRange, the saturating and clamping forms return a bound
 * instead, and CheckedSizeMul reports failure through its return value.
 */
#include "values/numbers/checked.h"

#include <cmath>
#include <limits>

#include "support/library.h"

namespace zolf {
namespace {

// Powers of two are exact in a double, so this and its double are precisely the first values
// beyond int64_t and uint64_t.
constexpr double kTwo63 = 9223372036854775808.0;

TEST(Checked, RoundingAndTruncationKeepToTheirRanges) {
  EXPECT_EQ(KSDoubleToInt32Round(2.5), 3);
  EXPECT_EQ(KSDoubleToInt32Round(-2.5), -3);
  EXPECT_EQ(KSDoubleToInt32Round(2147483647.4), INT32_MAX);
  EXPECT_EQ(KSDoubleToInt32Round(-2147483648.4), INT32_MIN);
  EXPECT_EQ(KSDoubleToInt32Trunc(-1.9), -1);
  EXPECT_EQ(KSDoubleToUns64Trunc(1e19), 10000000000000000000u);
  EXPECT_EQ(KSDoubleToFixedChecked(32768.0), 0x7FFFFFFF);
  EXPECT_EQ(KSDoubleToFixedChecked(32767.999999), 0x7FFFFFFF);
  EXPECT_EQ(KSDoubleToFixedChecked(-32768.0), INT32_MIN);
  EXPECT_EQ(KSDoubleToFixedChecked(1.0 / 3), 0x5555);
  EXPECT_EQ(KSInt64ToFixedChecked(32767), 0x7FFF0000);
  EXPECT_EQ(KSInt64ToFixedChecked(-32768), INT32_MIN);
  EXPECT_EQ(KSInt64ToInt32Checked(INT32_MIN), INT32_MIN);
  // The saturating form has no error path, so NaN becomes INT32_MIN; the rounding form below
  // raises for it.
  EXPECT_EQ(KSDoubleToInt32Saturate(std::nan("")), INT32_MIN);
  EXPECT_EQ(KSDoubleToInt32Saturate(3e9), INT32_MAX);
  EXPECT_EQ(KSDoubleToFloatClamp(1e39), std::numeric_limits<float>::max());
  EXPECT_EQ(KSDoubleToFloatClamp(-1e39), -std::numeric_limits<float>::infinity());

  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToInt32Round(2147483647.5));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToInt32Round(std::nan("")));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToInt32Trunc(2147483648.0));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToInt64Trunc(kTwo63));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToInt64Round(kTwo63));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToUns64Trunc(2 * kTwo63));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToFixedChecked(32768.5));
  EXPECT_RAISES(kErrNumberOutOfRange, KSInt64ToFixedChecked(32768));
  EXPECT_RAISES(kErrNumberOutOfRange, KSInt64ToInt32Checked(2147483648));
  EXPECT_RAISES(kErrNumberOutOfRange, KSDoubleToFloatChecked(1e39));
  EXPECT_RAISES(kErrNumberOutOfRange, KSUns32ToUns8Checked(256));
  EXPECT_RAISES(kErrNumberOutOfRange, KSInt32ToUns32Checked(-1));

  // The 7 shows that a failed multiplication leaves the output untouched.
  uint64_t product = 7;
  EXPECT_FALSE(CheckedSizeMul(uint64_t{1} << 32, uint64_t{1} << 32, &product));
  EXPECT_EQ(product, 7u);
  // The product, 3 * 2^32, needs more than 32 bits, so a result cut to 32 bits would show as 0.
  EXPECT_TRUE(CheckedSizeMul(uint64_t{1} << 32, 3, &product));
  EXPECT_EQ(product, uint64_t{3} << 32);
}

}  // namespace
}  // namespace zolf
