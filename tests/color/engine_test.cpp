#include <array>

#include "color/catalog.h"
#include "color/settings.h"
#include "color/transform.h"
#include "runtime/setup.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::kce {
namespace {

using Color = std::array<uint8_t, 4>;

Color Convert(const Ref<const Profile>& from, const Ref<const Profile>& to, Color color) {
  Color result{};
  Transform::Get(from, to)->ApplyRow(color.data(), result.data(), 1);
  return result;
}

void ExpectNear(Color got, Color wanted, int tolerance) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(got[c], wanted[c], tolerance) << testing::PrintToString(wanted);
}

TEST(ColorEngine, ThePressModelAndItsIccDataAgree) {
  const auto press = Profile::Press(), tables = Profile::FromData(press->Data()),
             srgb = Profile::Srgb();
  ASSERT_TRUE(tables && tables->can_be_destination());
  const std::pair<Color, Color> cases[] = {{{0, 0, 0, 0}, {255, 255, 255}},
                                           {{255, 0, 0, 0}, {0, 173, 239}},
                                           {{0, 255, 255, 0}, {237, 28, 36}},
                                           {{0, 0, 0, 128}, {145, 143, 143}}};
  for (const auto& [inks, shown] : cases) {
    ExpectNear(Convert(press, srgb, inks), shown, 1);
    ExpectNear(Convert(tables, srgb, inks), shown, 6);
  }
  // What the press can print comes back from it.
  for (const Color color :
       {Color{255, 255, 255}, {0, 0, 0}, {100, 100, 100}, {200, 150, 90}, {70, 120, 160}}) {
    ExpectNear(Convert(press, srgb, Convert(srgb, press, color)), color, 3);
    ExpectNear(Convert(press, srgb, Convert(srgb, tables, color)), color, 8);
  }
}

TEST(ColorEngine, ProfilesFromData) {
  const auto srgb = Profile::Srgb(), copy = Profile::FromData(srgb->Data());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->description(), "sRGB IEC61966-2.1");
  EXPECT_TRUE(copy->Matches(*srgb));
  const auto linear = Profile::FromCalibration(ProfileSpace::kRgb, {});
  EXPECT_FALSE(Profile::FromData(linear->Data())->Matches(*srgb));
  EXPECT_EQ(Transform::Get(linear, srgb), Transform::Get(linear, copy));
  EXPECT_FALSE(Profile::FromData(srgb->Data().first(100)));
  EXPECT_FALSE(Profile::FromCalibration(ProfileSpace::kGray, {.gamma{0, 0, 0}}));
}

TEST(ColorEngine, TheHostsFilesComeFirst) {
  const test::TempFolder folder;
  ThreadSlot<ThreadSetup>().color_profile_folders.emplace_back(folder.path());
  const auto press = Profile::Press();
  test::WriteFile(folder / "press.ICC", AsChars(press->Data()));
  test::WriteFile(folder / "Proofs.colorsettings", "kpc =0\r\nwCMY=Zolf coated press\nnonsense");

  EXPECT_FALSE(ProfileFromDescription(press->description())->is_press());
  EXPECT_TRUE(ProfileFromDescription(kDefaultPressCondition)->is_press());
  EXPECT_FALSE(ProfileFromDescription("Unknown"));
  EXPECT_EQ(ListProfiles(ProfileSpace::kCmyk), Vector<String>{press->description()});

  const Vector<Preset> presets = ListPresets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].name, "Proofs");
  Settings settings;
  ASSERT_TRUE(settings.Load(presets[0].file));
  EXPECT_EQ(settings.GetUnsigned(SettingKey::kBlackPointCompensation), 0u);
  EXPECT_EQ(settings.GetString(SettingKey::kWorkingCmyk), press->description());
  EXPECT_FALSE(settings.GetUnsigned(SettingKey::kWorkingCmyk));
}

}  // namespace
}  // namespace zolf::kce
