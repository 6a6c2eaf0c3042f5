#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

#include "support/library.h"
#include "values/numbers/number_text.h"
#include "values/numbers/print.h"
#include "values/numbers/scan.h"
#include "zolf/geometry.h"

namespace zolf {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class T>
void ExpectAsSnprintf(const char* format, T value) {
  char expected[128];
  std::snprintf(expected, sizeof expected, format, value);
  ASSERT_STREQ(PrintToString(format, value).c_str(), expected) << format;
}

TEST(Print, AgreesWithSnprintf) {
  std::mt19937 random(1);
  for (int i = 0; i < 2000; ++i) {
    const int32_t integer = static_cast<int32_t>(random()) >> (random() % 32);
    for (const char* format : {"%d", "%u", "%x", "%#X", "%#o", "%+8d", "%-12d|", "%012d", "%.5d"})
      ExpectAsSnprintf(format, integer);
    const double real = 1.0001 + random() / 4099.7;
    for (const char* format : {"%f", "%.2f", "%14.0f", "%e", "%+.3E", "%g", "%.9g"})
      ExpectAsSnprintf(format, i % 2 ? real : -real);
  }
}

TEST(Print, HasRulesOfItsOwn) {
  EXPECT_EQ(PrintToString("%^f %^f %.2f", 1.5, 2.0, -0.001), "1.5 2 0.00");
  EXPECT_EQ(PrintToString("%.2f %.0f %.0f", 0.0449, 0.6, 2.5), "0.04 1 3");
  EXPECT_EQ(PrintToString("%#08x %i %5% %s %f", 255, nullptr, -kInfinity),
            "0x000000ff i     % (null) Infinity");
  char text[8] = "x";
  KSDoubleToCString(kInfinity, text, sizeof text, 2);
  EXPECT_STREQ(text, "");
  KSDoubleToCString(-0.125, text, sizeof text, 2);
  EXPECT_STREQ(text, "-0.13");
}

TEST(Scan, ReadsNumbersWordsAndSets) {
  int32_t a = 1, b = 1;
  EXPECT_EQ(KSsscanf(" -12 0x1f", "%d %x", &a, &b), 2);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 0);
  double real = 0;
  float single = 0;
  int16_t small = 0;
  EXPECT_EQ(KSsscanf("3.5e2,-.5 9 17", "%lf,%f%*d%ho", &real, &single, &small), 3);
  EXPECT_EQ(real, 350);
  EXPECT_EQ(single, -0.5);
  EXPECT_EQ(small, 15);
  char first[8], second[8];
  EXPECT_EQ(KSsscanf("a-bc \xE9\xFFz", "%[a-c]%*s %[^z]", first, second), 2);
  EXPECT_STREQ(first, "a-");
  EXPECT_STREQ(second, "\xE9\xFF");
  EXPECT_EQ(KSsscanf("", "%d", &a), -1);
  EXPECT_EQ(KSsscanf("x", "%d", &a), 0);
}

TEST(Fixed, AgreesWithWideArithmetic) {
  const auto saturated = [](__int128 value) {
    return static_cast<int64_t>(std::clamp<__int128>(value, INT32_MIN, INT32_MAX));
  };
  std::mt19937 random(2);
  for (int i = 0; i < 20000; ++i) {
    const KSFixed a = static_cast<int32_t>(random()) >> (random() % 24);
    const KSFixed b = (static_cast<int32_t>(random()) >> (random() % 24)) | 1;
    // The library rounds, where these truncate.
    ASSERT_LE(std::abs(KSFixedMul(a, b) - saturated(__int128{a} * b / 65536)), 1) << a << " " << b;
    ASSERT_LE(std::abs(KSFixedDiv(a, b) - saturated(__int128{a} * 65536 / b)), 1) << a << " " << b;
  }
}

}  // namespace
}  // namespace zolf
