/*
 * Checks the color engine through its profiles and the 8-bit transforms between them: the press
 * model against the ICC data it writes, its ink limit and black generation, the exact bytes of the
 * sRGB profile, and the search of a host's folder. The color checks run one pixel at a time
 * through Convert and compare it with ExpectNear or read the inks directly. The last test must add
 * its folder to the thread's setup before it looks anything up.
 */
#include <array>

#include "color/catalog.h"
#include "color/settings.h"
#include "color/transform.h"
#include "crypto/md5.h"
#include "runtime/setup.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::kce {
namespace {

using Color = std::array<uint8_t, 4>;

// A Color has room for four channels. An RGB result uses the first three and the fourth stays at
// the zero set here, which is also what a wanted color written with three numbers holds there.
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
  // The null test comes first, and the assertion ends the test before a null profile could reach a
  // transform.
  ASSERT_TRUE(tables && tables->can_be_destination());
  // Inks run from 0 for none to 255 for full, so four zeros show white paper and a black of 128,
  // about half, shows a middle gray.
  const std::pair<Color, Color> cases[] = {{{0, 0, 0, 0}, {255, 255, 255}},
                                           {{255, 0, 0, 0}, {0, 173, 239}},
                                           {{0, 255, 255, 0}, {237, 28, 36}},
                                           {{0, 0, 0, 128}, {145, 143, 143}}};
  for (const auto& [inks, shown] : cases) {
    ExpectNear(Convert(press, srgb, inks), shown, 1);
    // Black point compensation takes the press's black, which its ink limit keeps off zero, to the
    // display's, so the tables draw dark colours a little darker.
    ExpectNear(Convert(tables, srgb, inks), shown, 9);
  }
  // What the press can print comes back from it.
  for (const Color color :
       {Color{255, 255, 255}, {40, 40, 40}, {100, 100, 100}, {200, 150, 90}, {70, 120, 160}}) {
    ExpectNear(Convert(press, srgb, Convert(srgb, press, color)), color, 3);
    // Separates with the tables but shows the inks with the model, so an error in the tables' way
    // into ink cannot be cancelled by the same error on the way back.
    ExpectNear(Convert(press, srgb, Convert(srgb, tables, color)), color, 8);
  }
}

TEST(ColorEngine, ThePressKeepsToItsInkLimitAndBlackGeneration) {
  const auto press = Profile::Press(), srgb = Profile::Srgb();
  // The bytes are added as int, so four full inks give 1020 instead of wrapping at 256.
  const auto ink = [](Color inks) { return inks[0] + inks[1] + inks[2] + inks[3]; };
  // Steps of 15 reach both ends, since 255 is 17 * 15. That makes 18 levels a channel and 5,832
  // colors.
  for (int r = 0; r <= 255; r += 15) {
    for (int g = 0; g <= 255; g += 15) {
      for (int b = 0; b <= 255; b += 15) {
        const Color color{uint8_t(r), uint8_t(g), uint8_t(b)};
        // The limit is three full inks' worth, 765 of a possible 1020, with 2 units of slack.
        EXPECT_LE(ink(Convert(srgb, press, color)), 3 * 255 + 2) << testing::PrintToString(color);
      }
    }
  }
  // Black comes in with the gray component: none in light colours, most in the darkest.
  for (const Color light : {Color{170, 170, 170}, {255, 200, 120}, {0, 173, 239}, {100, 160, 220}})
    EXPECT_EQ(Convert(srgb, press, light)[3], 0) << testing::PrintToString(light);
  const Color black = Convert(srgb, press, {0, 0, 0});
  EXPECT_NEAR(black[3], 230, 3);
  // The loop above has already held this color to 767 in all, so a black of 230 leaves at most 537
  // for the other three, 179 each on average.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(black[c], 180, 25);
  ExpectNear(Convert(press, srgb, black), {16, 14, 14}, 6);
  // Grays darken steadily on every plate.
  Color lighter = Convert(srgb, press, {255, 255, 255});
  for (int level = 240; level >= 0; level -= 15) {
    const Color inks = Convert(srgb, press, {uint8_t(level), uint8_t(level), uint8_t(level)});
    // Compares with the neighboring lighter gray only, and lets a plate fall by 2: after 100, a 98
    // passes and a 97 fails.
    for (int c = 0; c < 4; ++c) EXPECT_GE(inks[c] + 2, lighter[c]) << level;
    lighter = inks;
  }
}

TEST(ColorEngine, ProfilesFromData) {
  const auto srgb = Profile::Srgb(), copy = Profile::FromData(srgb->Data());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->description(), "sRGB IEC61966-2.1");
  EXPECT_TRUE(copy->Matches(*srgb));
  const auto linear = Profile::FromCalibration(ProfileSpace::kRgb, {});
  EXPECT_FALSE(Profile::FromData(linear->Data())->Matches(*srgb));
  // Compares the transforms themselves, not their output: profiles that match must lead to one
  // shared transform.
  EXPECT_EQ(Transform::Get(linear, srgb), Transform::Get(linear, copy));
  // An ICC header alone takes 128 bytes, so 100 bytes cannot be a profile, and the answer is null.
  EXPECT_FALSE(Profile::FromData(srgb->Data().first(100)));
  EXPECT_FALSE(Profile::FromCalibration(ProfileSpace::kGray, {.gamma{0, 0, 0}}));
}

// A host that reads the built-in sRGB profile gets the profile that IEC 61966-2-1 publishes.
TEST(ColorEngine, TheBuiltInSrgbProfileIsThePublishedOne) {
  const auto srgb = Profile::Srgb();
  const ByteSpan data = srgb->Data();
  ASSERT_EQ(data.size(), 3144u);
  const auto u32 = [&](size_t at) {
    // The first byte is widened before its shift, because as an int a byte of 0x80 or more would
    // be shifted into the sign bit.
    return uint32_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
  };
  EXPECT_EQ(u32(0), 3144u);
  EXPECT_EQ(u32(8), 0x02100000u);
  EXPECT_EQ(std::string(AsChars(data.subspan(12, 12))), "mntrRGB XYZ ");
  // The red, green and blue tone curves are one curve of 1,024 entries.
  ASSERT_EQ(u32(128), 17u);
  // The tag table follows the 128-byte header and a 4-byte count, with 12 bytes a tag: signature,
  // offset, size. Skipping 14 of the 17 tags leads to byte 300, where the last three are the
  // curves.
  const size_t curves = 132 + 14 * 12;
  EXPECT_EQ(std::string(AsChars(data.subspan(curves, 4))), "rTRC");
  for (size_t tag = 0; tag < 3; ++tag) {
    // All three tags point at the same bytes. The size is a 12-byte head plus 1,024 entries of 2
    // bytes, 2060, and 0x43C + 2060 = 3144 is the end of the profile.
    EXPECT_EQ(u32(curves + 12 * tag + 4), 0x43Cu);
    EXPECT_EQ(u32(curves + 12 * tag + 8), 2060u);
  }
  EXPECT_EQ(u32(0x43C + 8), 1024u);
  const auto digest = Md5::Of(data);
  std::string hex;
  for (uint8_t byte : digest)
    hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
  EXPECT_EQ(hex, "1d3fda2edb4a89ab60a23c5f7c7d81dd");
  // The gray form keeps its own data.
  const auto gray = Profile::SrgbGray();
  EXPECT_EQ(Profile::FromData(gray->Data())->space(), ProfileSpace::kGray);
}

TEST(ColorEngine, TheHostsFilesComeFirst) {
  const test::TempFolder folder;
  ThreadSlot<ThreadSetup>().color_profile_folders.emplace_back(folder.path());
  const auto press = Profile::Press();
  test::WriteFile(folder / "press.ICC", AsChars(press->Data()));
  // The text is uneven on purpose: a space before the equals sign, two kinds of line end, and a
  // last line with no value. Both settings must still be read from it.
  test::WriteFile(folder / "Proofs.colorsettings", "kpc =0\r\nwCMY=Zolf coated press\nnonsense");

  // The file has the same description as the built-in press and wins, so the profile found is one
  // made from data. The default condition's name still reaches the model.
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
