/*
 * Checks two functions that color actions rest on: ActionFromV1, which carries a record of the
 * older layout into the current one, and ColorSpaceAttributes, which turns a color space into its
 * attribute bits and raises an error for null. Neither test needs any state beyond what it builds
 * itself.
 */
#include "color_conversion/actions.h"
#include "color/profile.h"
#include "support/library.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorSpace;

TEST(Actions, TheOlderLayoutMapsFieldByField) {
  CCActionRecV1 old{};
  old.objAttrsAll = 1;
  old.objAttrsAny = 2;
  old.csAttrsAll = 3;
  old.csAttrsAny = 4;
  old.matchIntent = -1;
  old.action = kCCActionDecalibrate;
  old.convertIntent = 2;
  // The address only serves as a recognizable value that must come through unchanged.
  old.destProfile = reinterpret_cast<KCEProfile>(&old);
  old.embedProfile = 1;
  old.preserveBlack = 1;
  old.useBlackPointCompensation = 1;
  old.inkName = 77;
  old.inkAlias = 0xFFFFFFFF;
  old.isProcessInk = 1;
  old.runReserved = 9;
  const CCActionRec action = ActionFromV1(old);
  EXPECT_EQ(action.objAttrsAll, 1u);
  EXPECT_EQ(action.csAttrsAny, 4u);
  EXPECT_EQ(action.matchIntent, -1);
  EXPECT_EQ(action.action, uint32_t{kCCActionDecalibrate});
  EXPECT_EQ(action.convertIntent, 2);
  EXPECT_EQ(action.destProfile, old.destProfile);
  // Each flag was set to 1, so losing one of them would make the sum 2.
  EXPECT_EQ(action.embedProfile + action.preserveBlack + action.useBlackPointCompensation, 3);
  EXPECT_EQ(action.inkName, 77u);
  EXPECT_EQ(action.inkAlias, 0xFFFFFFFFu);
  EXPECT_EQ(action.isProcessInk, 1);
  EXPECT_EQ(action.runReserved, 9u);
  // The fields from here on were not set above. The largest text size must become 1,000,000 and
  // not stay at zero.
  EXPECT_EQ(action.minTextSize, 0.0);
  EXPECT_EQ(action.maxTextSize, 1000000.0);
  EXPECT_EQ(action.mapGrayToK + action.preservePrimaries, 0);
}

TEST(Actions, ColorSpaceAttributesByFamily) {
  const auto gray = ColorSpace::DeviceGray();
  const auto tint = vexel::Function::Make({{0, 1}}, {}, vexel::ExponentialDefinition{});
  const uint8_t table[] = {0, 255};
  const struct {
    Ref<const ColorSpace> space;
    uint32_t bits;
  } cases[] = {
      {gray, kCCCsGray | kCCCsDevice},
      {ColorSpace::Calibrated(kce::Profile::Srgb()), kCCCsRGB | kCCCsCalibrated},
      {ColorSpace::DeviceCmyk(), kCCCsCMYK | kCCCsDevice},
      {ColorSpace::Separation("S", gray, tint), kCCCsSeparation},
      {ColorSpace::DeviceN({"A"}, gray, tint), kCCCsDeviceN},
      {ColorSpace::DeviceN({"A"}, gray, tint, {.is_n_channel = true}),
       kCCCsDeviceN | kCCCsNChannel},
      {ColorSpace::Indexed(gray, ByteSpan(table, 2)), kCCCsIndexed | kCCCsGray | kCCCsDevice},
  };
  // An indexed space adds the bits of its base, here gray and device, while Separation and DeviceN
  // report nothing of their gray alternate.
  for (const auto& c : cases) {
    ASSERT_TRUE(c.space);
    EXPECT_EQ(ColorSpaceAttributes(c.space.get()), c.bits);
  }
  EXPECT_RAISES(kErrBadColorSpace, ColorSpaceAttributes(nullptr));
}

}  // namespace
}  // namespace zolf::color_conversion
