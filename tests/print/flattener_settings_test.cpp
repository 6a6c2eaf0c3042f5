/*
 * Checks how a balance and a parameter record become flattener settings. The first test maps
 * balances to complexity levels. The second makes settings from one record, then alters that
 * record and makes them again, so the order of its assignments matters.
 */
#include <gtest/gtest.h>

#include "print/flattener.h"
#include "print/records.h"

namespace zolf::print {
namespace {

// The balance is a float: 90 comes to 0.89999998 and so to level 799.
TEST(FlattenerSettings, TheBalanceGivesTheComplexityLevel) {
  // The points rise by 5 levels per unit of balance up to 50, by 10 up to 75 and by about 20 up to
  // 90; at 99.9 use is already false.
  const struct {
    float balance;
    bool use;
    int level;
  } cases[] = {{0, true, 0},    {20, true, 100}, {50, true, 250},       {60, true, 350},
               {75, true, 500}, {90, true, 799}, {99.9f, false, 65535}, {100, false, 65535}};
  for (const auto& c : cases) {
    const ComplexityLevel level = ComplexityForBalance(c.balance);
    EXPECT_EQ(level.use, c.use) << c.balance;
    EXPECT_EQ(level.level, c.level) << c.balance;
  }
}

TEST(FlattenerSettings, TheRecordSetsFlagsAndDefaults) {
  FlattenerParams params = DefaultFlattenerParams();
  params.textToOutlines = 1;
  params.strokesToOutlines = 1;
  params.preserveOverprint = 1;
  params.clipComplexRegions = 2;  // only 1 counts
  // A zero resolution takes its default: 150, 300 and 800 below.
  params.inResolution = params.exResolution = params.thirdResolution = 0;
  const Ref<vexel::FlatSettings> settings = FlattenerMakeSettings(params, 0);
  EXPECT_EQ(settings->flags(), 0x01u | 0x20 | 0x10 | 0x40);
  EXPECT_EQ(settings->in_resolution(), 150);
  EXPECT_EQ(settings->ex_resolution(), 300);
  EXPECT_EQ(settings->third_resolution(), 800);
  EXPECT_FALSE(settings->clip_complex_regions());
  EXPECT_EQ(settings->complexity_level(), 0);
  // The image limits are the print road's: flattening a document keeps the defaults.
  params.maxImageSize = 20000;
  params.adaptiveThreshold = 7;
  // These settings predate the two assignments above, so only the ones made afresh below can show
  // that the record's limits are ignored.
  EXPECT_EQ(settings->max_image_size(), 5243000u);
  EXPECT_EQ(FlattenerMakeSettings(params, 0)->max_image_size(), 5243000u);
  EXPECT_EQ(FlattenerMakeSettings(params, 0)->adaptive_threshold(), 0u);
  params.clipComplexRegions = 1;
  EXPECT_TRUE(FlattenerMakeSettings(params, 50)->clip_complex_regions());
  EXPECT_EQ(FlattenerMakeSettings(params, 50)->flags() & 0x40, 0u);
}

}  // namespace
}  // namespace zolf::print
