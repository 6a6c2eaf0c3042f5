/*
 * Checks how numbers are printed, split into digits and read back, how 16.16 fixed-point values
 * are computed, and how wrong arguments are reported. Where the library follows C, the expected
 * result comes from snprintf, strtod or 128-bit arithmetic; where it has rules of its own, the
 * results are spelled out. The generators have fixed seeds, so a failing value turns up again in
 * the next run. The tests that listen to the assert hook set it in the current thread's globals
 * and clear it before they end.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/thread.h"
#include "support/library.h"
#include "values/numbers/number_text.h"
#include "values/numbers/print.h"
#include "values/numbers/scan.h"
#include "zolf/geometry.h"

namespace zolf {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Hands the same format and value to both printers. A failed ASSERT leaves only this helper, so
// the loops that call it go on to the next format.
template <class T>
void ExpectAsSnprintf(const char* format, T value) {
  char expected[128];
  std::snprintf(expected, sizeof expected, format, value);
  ASSERT_STREQ(PrintToString(format, value).c_str(), expected) << format;
}

TEST(Print, AgreesWithSnprintf) {
  std::mt19937 random(1);
  for (int i = 0; i < 2000; ++i) {
    // Shifting right by a random count from 0 to 31 spreads the sizes: without it nearly every
    // value would have nine or ten digits, and padding and precision would hardly be exercised.
    const int32_t integer = static_cast<int32_t>(random()) >> (random() % 32);
    for (const char* format : {"%d", "%u", "%x", "%#X", "%#o", "%+8d", "%-12d|", "%012d", "%.5d"})
      ExpectAsSnprintf(format, integer);
    // Values run from 1.0001 to about 1.05 million. None is so small that a negative one rounds to
    // zero, where snprintf writes -0.00 and the library, as the next test shows, writes 0.00.
    const double real = 1.0001 + random() / 4099.7;
    for (const char* format : {"%f", "%.2f", "%14.0f", "%e", "%+.3E", "%g", "%.9g"})
      ExpectAsSnprintf(format, i % 2 ? real : -real);
  }
}

TEST(Print, HasRulesOfItsOwn) {
  // "%^f" drops trailing zeros, and a negative number that rounds to zero loses its sign.
  EXPECT_EQ(PrintToString("%^f %^f %.2f", 1.5, 2.0, -0.001), "1.5 2 0.00");
  // Rounding happens once, from the exact value: 0.0449 gives 0.04, where going through 0.045
  // would give 0.05. The tie 2.5 goes up to 3, while snprintf rounds it to the even 2.
  EXPECT_EQ(PrintToString("%.2f %.0f %.0f", 0.0449, 0.6, 2.5), "0.04 1 3");
  // A half rounds up, also where adding it in floating point would fall short of the next digit.
  EXPECT_EQ(PrintToString("%.0f %.0f %.1f", 737.5, 12.5, 10.25), "738 13 10.3");
  // The width 8 counts digits without the 0x prefix. "%i" is no conversion: it prints its letter
  // and takes no argument, so the null goes to "%s". "%5%" pads the percent sign to five columns,
  // and infinity prints without its sign.
  EXPECT_EQ(PrintToString("%#08x %i %5% %s %f", 255, nullptr, -kInfinity),
            "0x000000ff i     % (null) Infinity");
  char text[8] = "x";
  // Infinity has no text in this function: the buffer becomes empty, and the x in it is gone.
  KSDoubleToCString(kInfinity, text, sizeof text, 2);
  EXPECT_STREQ(text, "");
  // -0.125 is exact in binary, so this is a true tie, and it rounds away from zero to -0.13.
  KSDoubleToCString(-0.125, text, sizeof text, 2);
  EXPECT_STREQ(text, "-0.13");
}

// The rule written out plainly: the exact expansion, cut after the digits kept, and rounded up when
// the next digit is 5 or more.
DecimalDigits DigitsBySnprintf(double value, int digits, DigitMode mode) {
  DecimalDigits number;
  // Zero, subnormal numbers, infinities and NaN are not normal, so for them the expected answer
  // has no digits.
  if (!std::isnormal(value)) return number;
  number.negative = value < 0;
  char text[128];
  // One digit, the point and 70 more digits. Joining text[0] to what follows the point gives 71
  // digits without the point, so an index into the string is a digit position.
  std::snprintf(text, sizeof text, "%.70e", std::fabs(value));
  std::string expansion = text[0] + std::string(text + 2, 70);
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  // In fraction mode the digits count from the decimal point, so those before it are added. For
  // 999.5 with 0 decimals the exponent is 2 and 3 digits are wanted.
  const int64_t wanted = int64_t{digits} + (mode == DigitMode::kFraction ? exponent + 1 : 0);
  // The cut lies above the first digit, as for 0.05 with 0 decimals, where -1 digits are wanted:
  // nothing is left to round. The sign has been set by then and stays in the answer.
  if (wanted < 0) return number;
  const size_t kept = std::min<size_t>(wanted, DecimalDigits::kMaxDigits);
  std::string rounded = expansion.substr(0, kept);
  int point = exponent + 1;
  // When no digit is kept, this looks at the first one: 0.5 with 0 decimals keeps an empty string,
  // sees 5 and becomes 1.
  if (expansion[kept] >= '5') {
    while (!rounded.empty() && rounded.back() == '9') rounded.pop_back();
    // Every kept digit was a 9, so the carry makes a new leading 1 and moves the point: 999 with
    // point 3 becomes 1 with point 4, which is 1000.
    if (rounded.empty()) {
      rounded = "1";
      ++point;
    } else {
      ++rounded.back();
    }
  }
  while (!rounded.empty() && rounded.back() == '0') rounded.pop_back();
  number.count = static_cast<int>(rounded.size());
  std::copy(rounded.begin(), rounded.end(), number.digits);
  // Without digits the point is 0, so that a value rounded away has one form to compare with.
  number.point = rounded.empty() ? 0 : point;
  return number;
}

TEST(Digits, RoundOnceHalfUp) {
  std::mt19937_64 random(7);
  std::vector<double> values = {0.125, 2.5, 0.5, 9.5, 999.5, 0.05, 1e21, 1e-7, 12345678.9};
  for (double power = 1e-12; power < 1e15; power *= 10) {
    // Powers of ten and their nearest neighbours on both sides, where the exponent, and with it
    // the number of digits before the point, changes. 2e15 lies above the loop's limit, so the
    // second nextafter steps upward throughout.
    values.insert(values.end(), {power, std::nextafter(power, 0.0), std::nextafter(power, 2e15)});
  }
  for (int i = 0; i < 3000; ++i) {
    // Numbers as files write them, and doubles of every kind.
    const double scale = std::pow(10.0, static_cast<int>(random() % 9));
    // Up to two million, scaled by 1 to 10^8 and moved down by 1000, which gives both signs and as
    // many as eight decimals.
    const double decimal = static_cast<double>(random() % 2000001) / scale - 1000;
    // Documents keep most reals with fewer bits.
    const uint64_t shortened = std::bit_cast<uint64_t>(decimal) & ~uint64_t{0xff};
    values.insert(values.end(), {decimal, std::bit_cast<double>(shortened), decimal * 1e-9});
    // Any 64 bits taken as a double reach the extreme exponents too; the infinities and NaN among
    // them are left out.
    uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (const double value : values) {
    // Starting at 0 matters: there, only a rounding up can produce a digit.
    for (int digits = 0; digits <= 19; ++digits) {
      for (const DigitMode mode : {DigitMode::kSignificant, DigitMode::kFraction}) {
        const DecimalDigits ours = KSDoubleToDigits(value, digits, mode);
        const DecimalDigits plain = DigitsBySnprintf(value, digits, mode);
        ASSERT_EQ(std::string_view(ours.digits, ours.count),
                  std::string_view(plain.digits, plain.count))
            << value << " " << digits << " " << static_cast<int>(mode);
        ASSERT_EQ(ours.point, plain.point) << value << " " << digits;
        ASSERT_EQ(ours.negative, plain.negative) << value;
      }
    }
  }
}

// The same value, sign of zero and count of bytes read as strtod in the C locale.
TEST(Scan, ReadsAsStrtodDoes) {
  for (const char* text :
       {"  +1.5e3x", "-.5",  "1.",       ".",     "1e",      "1e+",      "2E-2 3",
        "0x1p3",     "0X.8", "0x",       "-0xg",  "0x1p",    "inf",      "-Infinity",
        "infin",     "nan",  "nan(12)x", "1e400", "-1e-400", "\t\n12,5", "+-1",
        "--1",       "-",    "+",        "",      " ",       "1.5 2.5",  "0000.000e0000"}) {
    char* end = nullptr;
    const double expected = std::strtod(text, &end);
    // Starts at a count that no text here has, so a call that leaves it unset fails.
    size_t used = 99;
    const double value = KSCheckedStrtod(text, &used);
    EXPECT_EQ(used, static_cast<size_t>(end - text)) << text;
    // "-1e-400" underflows to a negative zero, which compares equal to zero, so the sign needs a
    // check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(value)) << text;
    } else {
      EXPECT_EQ(value, expected) << text;
    }
    // Comparing bits holds the two functions to the same sign of zero and the same NaN.
    EXPECT_EQ(std::bit_cast<uint64_t>(KSCheckedAtof(text)), std::bit_cast<uint64_t>(value)) << text;
  }
}

TEST(Scan, ReadsNumbersWordsAndSets) {
  int32_t a = 1, b = 1;
  // "%x" takes no 0x prefix, unlike C's: it reads the 0, stops at the x and stores 0, not 31.
  EXPECT_EQ(KSsscanf(" -12 0x1f", "%d %x", &a, &b), 2);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 0);
  double real = 0;
  float single = 0;
  int16_t small = 0;
  // "%*d" reads the 9 without storing or counting it, and "%ho" reads 17 as octal, which is 15.
  // Three conversions are counted.
  EXPECT_EQ(KSsscanf("3.5e2,-.5 9 17", "%lf,%f%*d%ho", &real, &single, &small), 3);
  EXPECT_EQ(real, 350);
  EXPECT_EQ(single, -0.5);
  EXPECT_EQ(small, 15);
  char first[8], second[8];
  // The hyphen in [a-c] is a member of the set, not a range, so the first word stops at b. "%*s"
  // swallows "bc", and [^z] takes bytes above 0x7F like others.
  EXPECT_EQ(KSsscanf("a-bc \xE9\xFFz", "%[a-c]%*s %[^z]", first, second), 2);
  EXPECT_STREQ(first, "a-");
  EXPECT_STREQ(second, "\xE9\xFF");
  // Input that ends before the first conversion gives -1; input that is there but does not match
  // gives 0.
  EXPECT_EQ(KSsscanf("", "%d", &a), -1);
  EXPECT_EQ(KSsscanf("x", "%d", &a), 0);
}

TEST(Fixed, AgreesWithWideArithmetic) {
  // Results beyond 32 bits are expected to stop at the nearest limit instead of wrapping.
  const auto saturated = [](__int128 value) {
    return static_cast<int64_t>(std::clamp<__int128>(value, INT32_MIN, INT32_MAX));
  };
  std::mt19937 random(2);
  for (int i = 0; i < 20000; ++i) {
    const KSFixed a = static_cast<int32_t>(random()) >> (random() % 24);
    // The set low bit keeps the divisor from being zero.
    const KSFixed b = (static_cast<int32_t>(random()) >> (random() % 24)) | 1;
    // The library rounds, where these truncate.
    ASSERT_LE(std::abs(KSFixedMul(a, b) - saturated(__int128{a} * b / 65536)), 1) << a << " " << b;
    ASSERT_LE(std::abs(KSFixedDiv(a, b) - saturated(__int128{a} * 65536 / b)), 1) << a << " " << b;
  }
}

// A missing buffer or text, and too many decimals, are told to the assert hook.
TEST(NumberText, SlipsAreToldToTheAssertHook) {
  // The hook is a plain function pointer, so its lambda can capture nothing, and the list it fills
  // must be static. Clearing it lets the test run more than once in a process.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  char buffer[32] = "untouched";
  // A null buffer and a size of 0 each end the call after the report, with nothing written.
  KSDoubleToCString(1.5, nullptr, 8, 2);
  KSDoubleToCString(1.5, buffer, 0, 2);
  EXPECT_STREQ(buffer, "untouched");
  // Twelve decimals are too many: the call reports it and goes on with ten.
  KSDoubleToCString(1.5, buffer, sizeof buffer, 12);
  EXPECT_STREQ(buffer, "1.5000000000");
  EXPECT_EQ(KSCStringToDouble(nullptr), 0.0);
  // The globals outlive this test, so a hook left here would go on hearing later calls.
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"s != NULL && size > 0", "s != NULL && size > 0",
                                             "precision <= maxSupportedPrecision", "s != NULL"}));
}

// A floating-point error of the C run time raises by its number; 0 is told to the assert hook.
TEST(FloatErrors, RaiseByTheirNumber) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  EXPECT_RAISES(0x00000204, KSRaiseFloatError(33));
  EXPECT_RAISES(0x00000207, KSRaiseFloatError(34));
  EXPECT_TRUE(heard.empty());
  // Number 0 raises the same code as 34, but only after the hook has heard of it.
  EXPECT_RAISES(0x00000207, KSRaiseFloatError(0));
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, std::vector<std::string>{"false"});
}

// A float that holds a 16.16 value exactly gives that value back; halves round away from zero.
TEST(Fixed, FloatsRoundToTheNearestValue) {
  // From 2^23 to 2^24 a float still holds each integer but has no room for a half. Adding 0.5 in
  // float would move an odd value to the next even one, which these ranges would show.
  for (const KSFixed edge : {1 << 23, 1 << 24}) {
    for (KSFixed value = edge - 4096; value <= edge; ++value) {
      ASSERT_EQ(FloatToKSFixed(KSFixedToFloat(value)), value) << value;
      ASSERT_EQ(FloatToKSFixed(KSFixedToFloat(-value)), -value) << value;
    }
  }
  // 0.00000762939453125 is 2^-17, half of the smallest step, and goes to 1 or, negated, to -1.
  // 32768.0 is one step above the largest value and stops at INT32_MAX, as 1e10 does.
  const std::pair<double, KSFixed> cases[] = {
      {1.5, 0x00018000},        {-0.00000762939453125, -1},
      {0.00000762939453125, 1}, {128.0000152587890625, 0x00800001},
      {32768.0, INT32_MAX},     {1e10, INT32_MAX},
      {-32768.0, INT32_MIN},    {-1e10, INT32_MIN}};
  for (const auto& [number, fixed] : cases) EXPECT_EQ(FloatToKSFixed(number), fixed) << number;
}

}  // namespace
}  // namespace zolf
