/*
 * Checks small helpers of the content model: a per-thread preference, decimal rounding, and the
 * permission and raise functions. The tests share no data, and each states its expected values
 * directly.
 */
#include <thread>

#include "content/fixtures.h"
#include "content/model/utilities.h"
#include "runtime/atoms.h"

namespace zolf::test {
namespace {

TEST(ContentPreferences, OptimizeForSpeedIsPerThread) {
  // Starts at 7 so that the 0 read back must have been written by the call.
  KSBool value = 7;
  EXPECT_TRUE(PDEPrefGet(atoms::OptimizeForSpeed, &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(PDEPrefGet(atoms::OptimizeForSpeed, nullptr));
  const KSBool on = true;
  EXPECT_FALSE(PDEPrefSet(atoms::Type, &on));
  EXPECT_FALSE(PDEPrefSet(atoms::OptimizeForSpeed, nullptr));
  EXPECT_TRUE(PDEPrefGet(atoms::OptimizeForSpeed, &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(PDEPrefSet(atoms::OptimizeForSpeed, &on));
  EXPECT_TRUE(PDEPrefGet(atoms::OptimizeForSpeed, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(PDEPrefGet(atoms::Type, &value));
  std::thread other([] {
    // The new thread starts the library for itself and sees the default, though this thread has
    // just switched the preference on.
    const StartedLibrary library;
    KSBool seen = 7;
    EXPECT_TRUE(PDEPrefGet(atoms::OptimizeForSpeed, &seen));
    EXPECT_EQ(seen, 0);
  });
  other.join();
}

TEST(ContentUtilities, DecimalRounding) {
  // The precision is a power of ten, so -1 keeps one decimal. Halves go up, not away from zero:
  // -1.5 gives -1 and -2.25 gives -2.2.
  const struct {
    double value;
    int32_t precision;
    double rounded;
  } cases[] = {{1.25, -1, 1.3}, {-1.5, 0, -1},     {0.0, -3, 0.0},       {2.71828, -5, 2.71828},
               {2.5, 0, 3},     {-2.25, -1, -2.2}, {1.23456, -4, 1.2346}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PEDoubleRound(c.value, c.precision), c.rounded) << c.value;
  }
  PEDoublePoint point{1.26, -0.04};
  PEDoublePointRound(point, -1);
  EXPECT_EQ(point, (PEDoublePoint{1.3, 0.0}));
  // Too large for 16.16, so it stops at the maximum instead of wrapping.
  EXPECT_EQ(PEDoublePointToFixed({1e9, -0.5}).h, kKSFixedMax);
}

TEST_F(ContentTest, PermissionsOfTheObjectsDocument) {
  // A plain integer belongs to no document and is permitted.
  EXPECT_TRUE(PEDocPermitted(CosValue::Int(1), kContentPermObject, kContentPermOperation));
  const PDDoc doc = OpenObjects({"<</A 1>>"});
  EXPECT_TRUE(PEDocPermitted(Object(doc, 4), kContentPermObject, kContentPermOperation));
  EXPECT_EQ(Try([] { PERaiseIfNull(nullptr); }), kErrBadParameter);
  EXPECT_EQ(Try([] { PERaiseUnless(false); }), kErrBadParameter);
  EXPECT_EQ(Try([] { PERaiseIf(false); }), kNoError);
}

}  // namespace
}  // namespace zolf::test
