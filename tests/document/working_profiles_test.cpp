/*
 * Checks that the RGB and CMYK setters refuse a profile of another family, and that a null gray
 * profile is recorded as having no working space.
 */
#include "document/color_preferences.h"
#include "support/library.h"

namespace zolf {
namespace {

KCEProfile AsKCE(const Ref<const kce::Profile>& profile) {
  return reinterpret_cast<KCEProfile>(profile.get());
}

TEST(Preferences, AWorkingSpaceTakesAProfileOfItsFamilyOnly) {
  const Ref<const kce::Profile> gray = kce::Profile::SrgbGray();
  EXPECT_RAISES(kErrBadParameter, PDPrefSetWorkingRGB_KCE(AsKCE(gray)));
  EXPECT_RAISES(kErrBadParameter, PDPrefSetWorkingCMYK_KCE(AsKCE(kce::Profile::Srgb())));
  EXPECT_FALSE(ColorPrefs().choices.working_spaces[kRgbFamily]);

  PDPrefSetWorkingGray_KCE(AsKCE(gray));
  EXPECT_EQ(ColorPrefs().choices.working_spaces[kGrayFamily], gray);
  PDPrefSetWorkingGray_KCE(nullptr);
  EXPECT_TRUE(ColorPrefs().no_working_space[kGrayFamily]);
  PDPrefSetWorkingCMYK_KCE(AsKCE(kce::Profile::Press()));
  EXPECT_FALSE(ColorPrefs().no_working_space[kCmykFamily]);
  PDClearCaches();
  // The preferences outlive the calls that set them, so the flag that null set for gray is taken
  // back here.
  ColorPrefs().no_working_space = {};
}

}  // namespace
}  // namespace zolf
