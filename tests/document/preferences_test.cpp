/*
 * Sets colour and annotation preferences, looks up spot functions and builds highlight ranges
 * through their public calls, then reads the outcome back by a getter or straight from
 * ColorPrefs(). The preferences belong to no document, so a value set in one test can still be
 * there in the next.
 */
#include "document/color_preferences.h"
#include "document/hilite_ranges.h"
#include "document/spot_functions.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "values/geometry/fixed.h"

namespace zolf::test {
namespace {

TEST(Preferences, TextAnnotationsShareTheirBitWithTheNamedPreference) {
  const KSBool on = true;
  EXPECT_TRUE(PDPrefSet(atoms::DontDrawTextAnnots, &on));
  // Page has no bit of its own here: this call changes nothing that the three reads below can see,
  // and Page itself reads false.
  PDPrefSetDontDrawAnnot(atoms::Page, true);
  EXPECT_TRUE(PDPrefGetDontDrawAnnot(atoms::Text));
  EXPECT_FALSE(PDPrefGetDontDrawAnnot(atoms::Link));
  EXPECT_FALSE(PDPrefGetDontDrawAnnot(atoms::Page));
}

TEST(Preferences, ClearingCachesForgetsWorkingSpacesButNotCompensation) {
  const Ref<const kce::Profile> profile = kce::Profile::Srgb();
  const ByteSpan srgb = profile->Data();
  const auto length = static_cast<uint32_t>(srgb.size());
  // The bytes describe an RGB space, so the CMYK setter has to refuse them by their content.
  EXPECT_RAISES(kErrBadParameter, PDPrefSetWorkingCMYK(srgb.data(), length));
  PDPrefSetWorkingRGB(srgb.data(), length);
  // Data that the colour engine refuses leaves the working space as it was.
  EXPECT_RAISES(kErrInternal, PDPrefSetWorkingRGB("not a profile", 13));
  PDPrefSetBlackPointCompensation(false);
  EXPECT_TRUE(ColorPrefs().choices.working_spaces[kRgbFamily]);
  PDClearCaches();
  EXPECT_FALSE(ColorPrefs().choices.working_spaces[kRgbFamily]);
  EXPECT_FALSE(PDPrefGetBlackPointCompensation());
}

TEST(Preferences, NoCalibrationRecordIsTaken) {
  const auto at = [](double x, double y) {
    return PDChromaticity{KSDoubleToFixed(x), KSDoubleToFixed(y)};
  };
  // Raw numbers, not converted ones: x is zero and y is the smallest step above it.
  const PDChromaticity raw = {0, 1};
  const PDColorCal records[] = {
      {at(0.3127, 0.329), at(0.64, 0.33), at(0.3, 0.6), at(0.15, 0.06), kKSFixedOne, kKSFixedOne,
       kKSFixedOne},
      {at(0.3127, 0.329), at(0.70, 0.29), at(0.17, 0.80), at(0.13, 0.05), kKSFixedOne, kKSFixedOne,
       kKSFixedOne},
      {raw, raw, raw, raw, 1, 1, 1},
      {},
  };
  for (const PDColorCal& record : records) {
    EXPECT_FALSE(PDPrefSetColorCal(&record));
    EXPECT_FALSE(ColorPrefs().calibration);
  }
  EXPECT_FALSE(PDPrefSetColorCal(nullptr));
}

// The blending space keeps only a colour space: the function a host read from "BG" is none.
TEST(Preferences, TheBlendingSpaceIsOnlyEverAColourSpace) {
  const Ref<const vexel::ColorSpace> gray = vexel::ColorSpace::DeviceGray();
  EXPECT_TRUE(PDPrefSet(atoms::BlendingColorSpace, gray.get()));
  EXPECT_EQ(ColorPrefs().blending_space, gray);

  const Ref<const vexel::Function> function =
      vexel::Function::Make({{0, 1}}, {}, vexel::ExponentialDefinition{.exponent = 2});
  const PDGraphicsObjectHolder given = {function.get(), nullptr};
  ASSERT_TRUE(PDPrefSet(atoms::BG, &given));
  PDGraphicsObjectHolder read = {};
  ASSERT_TRUE(PDPrefGet(atoms::BG, &read));
  // Adopt takes over the reference that the read handed out, so it is released with held.
  const Ref<const vexel::Function> held =
      Ref<const vexel::Function>::Adopt(static_cast<const vexel::Function*>(read.object));
  // The refused function does not leave the gray space from above in place: the preference ends up
  // empty.
  PDPrefSet(atoms::BlendingColorSpace, read.object);
  EXPECT_FALSE(ColorPrefs().blending_space);
  const PDGraphicsObjectHolder none = {};
  PDPrefSet(atoms::BG, &none);
}

TEST(SpotFunctions, AreFoundInBothDirections) {
  // At (0.5, 0.5) Round gives 1 - (0.25 + 0.25) = 0.5, Diamond 1 - (0.85 * 0.5 + 0.5) = 0.075, and
  // Ellipse, with w = 1.5 + 2 - 3 = 0.5, gives 0.5 - w = 0.
  for (const auto& [name, value] :
       {std::pair(atoms::Round, 0.5f), {atoms::Diamond, 0.075f}, {atoms::Ellipse, 0.0f}}) {
    const Ref<const vexel::Function> function = FindSpotFunction(name);
    const float point[] = {0.5f, 0.5f};
    float result;
    function->Evaluate(point, &result);
    EXPECT_NEAR(result, value, 1e-5);
    EXPECT_EQ(SpotFunctionName(function.get()), name);
  }
  EXPECT_FALSE(FindSpotFunction(atoms::Identity));
}

TEST(HiliteRanges, OnlyTheLatestRangeThatTouchesGrows) {
  using Range = std::pair<uint16_t, uint16_t>;
  Vector<Range> ranges;
  // The list holds a start and a length. 5 to 6 is stored as {5, 2}, and 3 to 4 grows it to {3,
  // 4}, though {1, 2} touches it too. The reversed pair adds nothing, and 65535 already lies
  // within {65530, 6}.
  for (const auto& [first, last] :
       {Range{1, 2}, {5, 6}, {3, 4}, {9, 8}, {65530, 65535}, {65535, 65535}}) {
    PDHiliteRangeListAdd(ranges, first, last);
  }
  EXPECT_EQ(ranges, (Vector<Range>{{1, 2}, {3, 4}, {65530, 6}}));
}

}  // namespace
}  // namespace zolf::test
