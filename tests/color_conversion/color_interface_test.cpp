/*
 * Drives the C color interface as a host would. The calls answer with a KCResult and hand what
 * they make back through an out parameter, and Held releases those handles when the scope ends.
 * The tests go from handle checks through profiles, strings and transforms to lists, settings,
 * working spaces and the function tables. Some of them change state that no handle owns, such as
 * the black point option, the drawing preferences and the gray working space, so a new test should
 * set or restore what it relies on.
 */
#include <array>
#include <thread>

#include "color/profile.h"
#include "color_conversion/handles.h"
#include "color_conversion/table_only_entries.h"
#include "runtime/atoms.h"
#include "runtime/setup.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/color.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

// Releases a handle of the interface at the end of the scope.
template <class Handle, KCResult (*kRelease)(Handle)>
struct Held {
  // Null means that there is nothing to release, so a call that fails before it fills the handle
  // causes no second failure at the end of the scope.
  Handle handle = nullptr;
  ~Held() {
    if (handle) {
      EXPECT_EQ(kRelease(handle), kKCNoError);
    }
  }
  // Lets a Held stand where a call wants its out parameter. It does not release a handle that is
  // already there, so fill each Held only once.
  Handle* operator&() { return &handle; }
  // Lends the handle to a call, while the duty to release it stays here.
  operator Handle() const { return handle; }
};
using HeldProfile = Held<KCEProfile, KCUnReferenceProfile>;
using HeldString = Held<KCEString, KCUnReferenceString>;
using HeldTransform = Held<KCETransform, KCUnReferenceTransform>;

std::string Ascii(KCEString string) {
  // The buffer has room for 255 characters and the ending zero. A longer string would make the
  // call answer an error and fail the expectation.
  std::array<char, 256> buffer{};
  EXPECT_EQ(KCStringASCII(string, buffer.data(), nullptr, buffer.size()), kKCNoError);
  return buffer.data();
}

TEST(ColorInterface, NullAndForeignHandlesAnswerParm) {
  HeldString text;
  ASSERT_EQ(KCMakeString(&text, "x", nullptr), kKCNoError);
  HeldProfile srgb;
  ASSERT_EQ(KCProfileFromCode(&srgb, kKCProfileSRGB), kKCNoError);
  // Both start with values that the calls would not leave by chance: value must still be 7 after
  // all the refusals, and match must have been cleared.
  uint32_t value = 7;
  KSBool match = true;
  // Most of these handles are live objects of another kind, not null, so the calls must check what
  // a handle refers to before they use it. The braces run the calls in the order written.
  const KCResult results[] = {
      KCProfileColorSpace(nullptr, &value),
      KCProfileColorSpace(reinterpret_cast<KCEProfile>(text.handle), &value),
      KCProfileSize(reinterpret_cast<KCEProfile>(text.handle), &value),
      KCProfileListCount(reinterpret_cast<KCEProfileList>(srgb.handle), &value),
      KCPresetListCount(reinterpret_cast<KCEPresetList>(text.handle), &value),
      KCGetSettingsUnsigned32(
          reinterpret_cast<KCESettings>(const_cast<void*>(static_cast<const void*>(srgb.handle))),
          kKCSettingBlackPointCompensation, &value),
      KCStringASCII(reinterpret_cast<KCEString>(srgb.handle), nullptr, &value, 0),
      KCApplyTransform(reinterpret_cast<KCETransform>(srgb.handle), "", nullptr, 0, 0, 0),
      KCUnReferenceString(reinterpret_cast<KCEString>(srgb.handle)),
      KCUnReferenceProfile(nullptr),
      KCProfilesMatch(srgb, reinterpret_cast<KCEProfile>(text.handle), &match),
  };
  for (const KCResult result : results) EXPECT_EQ(result, kKCErrParameter);
  EXPECT_EQ(value, 7u);
  // A refused comparison still writes its answer, no match, unlike the refused calls above that
  // leave value alone.
  EXPECT_FALSE(match);
}

TEST(ColorInterface, ProfilesFromDataCodesAndCalibration) {
  HeldProfile srgb, copy, press;
  ASSERT_EQ(KCProfileFromCode(&srgb, kKCProfileSRGB), kKCNoError);
  uint32_t size = 0, space = 0;
  ASSERT_EQ(KCProfileSize(srgb, &size), kKCNoError);
  std::vector<uint8_t> data(size);
  // The call is not told how large the buffer is, so the size has to be asked for first and the
  // buffer made to fit.
  ASSERT_EQ(KCProfileData(srgb, data.data()), kKCNoError);
  ASSERT_EQ(KCMakeBufferProfile(&copy, data.data(), size), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&press, kKCProfilePress), kKCNoError);
  EXPECT_EQ(KCProfileColorSpace(copy, &space), kKCNoError);
  EXPECT_EQ(space, uint32_t{kKCSpaceRGB});
  // The answers expected from here on alternate between true and false, so a call that left match
  // unwritten would be caught by the next check.
  KSBool match = false;
  EXPECT_EQ(KCProfilesMatch(srgb, copy, &match), kKCNoError);
  EXPECT_TRUE(match);
  EXPECT_EQ(KCProfilesMatch(press, srgb, &match), kKCNoError);
  EXPECT_FALSE(match);
  // A built-in profile and one made from its own data are the same profile.
  for (const uint32_t code : {uint32_t{kKCProfilePress}, uint32_t{kKCProfileLab}}) {
    HeldProfile built_in, rebuilt;
    ASSERT_EQ(KCProfileFromCode(&built_in, code), kKCNoError);
    ASSERT_EQ(KCProfileSize(built_in, &size), kKCNoError);
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(KCProfileData(built_in, bytes.data()), kKCNoError);
    ASSERT_EQ(KCMakeBufferProfile(&rebuilt, bytes.data(), size), kKCNoError);
    EXPECT_EQ(KCProfilesMatch(built_in, rebuilt, &match), kKCNoError);
    EXPECT_TRUE(match) << code;
    EXPECT_EQ(KCProfilesMatch(rebuilt, srgb, &match), kKCNoError);
    EXPECT_FALSE(match) << code;
  }

  // This one handle goes through the refused calls of the whole test, and must still be null at
  // the end: a failure writes no handle.
  KCEProfile untouched = nullptr;
  EXPECT_EQ(KCMakeBufferProfile(&untouched, data.data(), 100), kKCErrBadProfile);
  EXPECT_EQ(KCProfileFromCode(&untouched, KC_FOUR_CHARS('n', 'o', 'n', 'e')), kKCErrNotFound);
  EXPECT_EQ(untouched, nullptr);

  // The description finds the profile again.
  HeldString description;
  HeldProfile found;
  // Goes from profile to text and back to a profile, so the description must be enough to find the
  // same profile.
  ASSERT_EQ(KCProfileDescription(srgb, &description), kKCNoError);
  ASSERT_EQ(KCProfileFromDescription(&found, description), kKCNoError);
  EXPECT_EQ(KCProfilesMatch(srgb, found, &match), kKCNoError);
  EXPECT_TRUE(match);

  // A shorter record keeps the defaults of what it lacks; one that describes nothing is refused.
  KCCalibrationRec record{};
  // The white is D65, scaled so that its Y is 1.
  record.whitePoint[0] = 0.9505f;
  record.whitePoint[1] = 1;
  record.whitePoint[2] = 1.089f;
  record.gamma[0] = 2.2f;
  struct Case {
    // The three makers share one signature, which lets the loop treat them alike. The size tells a
    // maker how much of the record the caller has.
    KCResult (*make)(KCEProfile*, const KCCalibrationRec*, uint32_t, const void*);
    uint32_t size, space;
  };
  // The gray record ends right after the first 4-byte gamma, the Lab record ends before any gamma,
  // and the RGB record is whole.
  for (const Case& c : {Case{KCMakeCalGray, offsetof(KCCalibrationRec, gamma) + 4, kKCSpaceGray},
                        Case{KCMakeCalRGB, sizeof record, kKCSpaceRGB},
                        Case{KCMakeCalLab, offsetof(KCCalibrationRec, gamma), kKCSpaceLab}}) {
    KCCalibrationRec full = record;
    // Elements 0, 4 and 8 are the diagonal of a 3 by 3 matrix, so this is the identity. RGB gets a
    // usable matrix and three gammas above zero.
    full.matrix[0] = full.matrix[4] = full.matrix[8] = 1;
    full.gamma[1] = full.gamma[2] = 1;
    HeldProfile made;
    ASSERT_EQ(c.make(&made, &full, c.size, nullptr), kKCNoError) << c.space;
    EXPECT_EQ(KCProfileColorSpace(made, &space), kKCNoError);
    EXPECT_EQ(space, c.space);
    // The last argument has to be null, and the size may not exceed the record, not even by one
    // byte.
    EXPECT_EQ(c.make(&untouched, &full, c.size, &full), kKCErrParameter);
    EXPECT_EQ(c.make(&untouched, &full, sizeof full + 1, nullptr), kKCErrParameter);
  }
  // Gray reads only the first gamma, Lab none.
  HeldProfile gray, lab;
  EXPECT_EQ(KCMakeCalGray(&gray, &record, sizeof record, nullptr), kKCNoError);
  KCCalibrationRec no_gamma = record;
  no_gamma.gamma[0] = 0;
  EXPECT_EQ(KCMakeCalLab(&lab, &no_gamma, sizeof no_gamma, nullptr), kKCNoError);
  // With a white of zero the record has a valid size but describes no profile, so the error is
  // kKCErrBadProfile and not kKCErrParameter.
  KCCalibrationRec no_white{};
  EXPECT_EQ(KCMakeCalGray(&untouched, &no_white, sizeof no_white, nullptr), kKCErrBadProfile);
  EXPECT_EQ(untouched, nullptr);
}

TEST(ColorInterface, StringsInEachEncoding) {
  HeldString text;
  // The byte E9 is an accented e in the host encoding. ASCII lacks it and gives a question mark,
  // the localized form gives the byte back, and Unicode has it as the unit 0x00E9.
  ASSERT_EQ(KCMakeString(&text, "Caf\xE9", nullptr), kKCNoError);
  std::array<char, 8> bytes{};
  uint32_t length = 0;
  EXPECT_EQ(KCStringASCII(text, bytes.data(), &length, bytes.size()), kKCNoError);
  EXPECT_STREQ(bytes.data(), "Caf?");
  EXPECT_EQ(KCStringLocalized(text, bytes.data(), &length, bytes.size()), kKCNoError);
  EXPECT_STREQ(bytes.data(), "Caf\xE9");
  std::array<uint16_t, 8> units{};
  EXPECT_EQ(KCStringUnicode(text, units.data(), &length, units.size()), kKCNoError);
  EXPECT_EQ(units[3], 0xE9);
  EXPECT_EQ(units[4], 0);

  // A short buffer gets what fits, and the length tells what it needs.
  length = 0;
  // Three bytes hold two characters and the ending zero. The length counts all four characters
  // without the zero, so the whole text needs a buffer of five.
  EXPECT_EQ(KCStringASCII(text, bytes.data(), &length, 3), kKCErrBufferSmall);
  EXPECT_STREQ(bytes.data(), "Ca");
  EXPECT_EQ(length, 4u);
  // No buffer and a size of zero is a plain question for the length, not a buffer that is too
  // small.
  EXPECT_EQ(KCStringUnicode(text, nullptr, &length, 0), kKCNoError);

  const uint16_t wide[] = {0x41, 0x2013, 0};
  HeldString from_units;
  ASSERT_EQ(KCMakeString(&from_units, nullptr, wide), kKCNoError);
  EXPECT_EQ(Ascii(from_units), "A?");
  EXPECT_EQ(KCStringLocalized(from_units, bytes.data(), &length, bytes.size()), kKCNoError);
  EXPECT_STREQ(bytes.data(), "A\x96");  // the host encoding has the en dash
  KCEString none = nullptr;
  // The text comes either as bytes or as 16-bit units. With neither there is nothing to make a
  // string from.
  EXPECT_EQ(KCMakeString(&none, nullptr, nullptr), kKCErrParameter);
}

TEST(ColorInterface, TransformsInBothPixelFormats) {
  HeldProfile srgb, press, lab;
  ASSERT_EQ(KCProfileFromCode(&srgb, kKCProfileSRGB), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&press, kKCProfilePress), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  HeldTransform to_press, from_lab;
  ASSERT_EQ(KCMakeColorTransform(&to_press, srgb, press, kKCIntentRelativeColorimetric),
            kKCNoError);
  ASSERT_EQ(KCMakeColorTransform(&from_lab, lab, srgb, kKCIntentPerceptual), kKCNoError);
  KCETransform untouched = nullptr;
  // The four intents are tried further down; 4 is none of them and is refused before any transform
  // is made.
  EXPECT_EQ(KCMakeColorTransform(&untouched, srgb, press, 4), kKCErrParameter);

  // Two pixels, red and then white, so results for white start at index 4 in CMYK and at index 3
  // in Lab.
  const uint8_t rgb[] = {255, 0, 0, 255, 255, 255};
  std::array<uint8_t, 8> inks{};
  ASSERT_EQ(KCApplyTransform(to_press, rgb, inks.data(), 2, kKCPixel8, kKCPixel8), kKCNoError);
  EXPECT_GT(inks[1], 200);  // red takes magenta
  EXPECT_EQ(inks[4] + inks[5] + inks[6] + inks[7], 0);
  std::array<float, 8> float_inks{};
  ASSERT_EQ(KCApplyTransform(to_press, rgb, float_inks.data(), 2, kKCPixel8, kKCPixelFloat),
            kKCNoError);
  // Float inks run from 0 to 1, so they are scaled by 255 to compare with the bytes. The tolerance
  // leaves room for the bytes being rounded.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(float_inks[i] * 255, inks[i], 1.5) << i;
  EXPECT_EQ(KCApplyTransform(to_press, rgb, inks.data(), 1, kKCPixel8, 2), kKCErrParameter);

  // White is L* 100 in both forms of Lab.
  const float white_lab[] = {100, 0, 0};
  // In bytes, L* from 0 to 100 is spread over 0 to 255, and a* and b* are moved up by 128 so that
  // 128 means zero. Floats carry the plain L*a*b* numbers.
  const uint8_t white_lab8[] = {255, 128, 128};
  std::array<float, 3> from_floats{};
  std::array<uint8_t, 3> from_bytes{};
  // The two calls cross the formats, float to byte and byte to float, so each format is used once
  // for input and once for output.
  ASSERT_EQ(KCApplyTransform(from_lab, white_lab, from_bytes.data(), 1, kKCPixelFloat, kKCPixel8),
            kKCNoError);
  ASSERT_EQ(KCApplyTransform(from_lab, white_lab8, from_floats.data(), 1, kKCPixel8, kKCPixelFloat),
            kKCNoError);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(from_bytes[i], 254);
    EXPECT_NEAR(from_floats[i], 1, 0.01);
  }

  // The built-in Lab profile is a destination too, at every intent, and gives red its L*a*b*.
  for (const uint32_t intent : {kKCIntentPerceptual, kKCIntentRelativeColorimetric,
                                kKCIntentSaturation, kKCIntentAbsoluteColorimetric}) {
    HeldTransform to_lab;
    ASSERT_EQ(KCMakeColorTransform(&to_lab, srgb, lab, intent), kKCNoError) << intent;
  }
  HeldTransform to_lab;
  ASSERT_EQ(KCMakeColorTransform(&to_lab, srgb, lab, kKCIntentRelativeColorimetric), kKCNoError);
  std::array<float, 6> red_lab{};
  std::array<uint8_t, 6> red_lab8{};
  ASSERT_EQ(KCApplyTransform(to_lab, rgb, red_lab.data(), 2, kKCPixel8, kKCPixelFloat), kKCNoError);
  ASSERT_EQ(KCApplyTransform(to_lab, rgb, red_lab8.data(), 2, kKCPixel8, kKCPixel8), kKCNoError);
  EXPECT_NEAR(red_lab[0], 54.3, 1);
  EXPECT_NEAR(red_lab[1], 80.8, 1.5);
  EXPECT_NEAR(red_lab[2], 69.9, 1.5);
  EXPECT_NEAR(red_lab[3], 100, 0.5);  // white
  EXPECT_NEAR(red_lab[4], 0, 0.5);
  // The byte form of the same red: 54.3 * 2.55 is about 138 for L*, and 128 + 80.8 is about 209
  // for a*.
  EXPECT_NEAR(red_lab8[0], 54.3 * 2.55, 3);
  EXPECT_NEAR(red_lab8[1], 128 + 80.8, 3);
}

// The option is one value for the whole process, apart from drawing's preference, and read
// only when a transform is made.
TEST(ColorInterface, TheBlackPointOptionIsOneValueOfTheProcess) {
  uint32_t value = 0;
  ASSERT_EQ(color_interface::KCGetBlackPointCompensationOption(&value), kKCNoError);
  EXPECT_EQ(value, 1u);
  // Kept to show that changing the option leaves the preference alone, and to flip the preference
  // later.
  const KSBool drawing = PDPrefGetBlackPointCompensation();

  HeldProfile srgb, lab;
  ASSERT_EQ(KCProfileFromCode(&srgb, kKCProfileSRGB), kKCNoError);
  ASSERT_EQ(KCProfileFromCode(&lab, kKCProfileLab), kKCNoError);
  // The engine's cached transform that the option chose.
  const auto compensates = [&] {
    HeldTransform transform;
    EXPECT_EQ(KCMakeColorTransform(&transform, lab, srgb, kKCIntentRelativeColorimetric),
              kKCNoError);
    const auto* made =
        color_interface::Object<const color_interface::TransformObject>(transform.handle);
    // Asks the engine directly for the same conversion with compensation on or off, to compare
    // with the transform that the interface made.
    const auto with = [&](bool compensation) {
      return kce::Transform::Get(Ref(color_interface::Object<const kce::Profile>(lab.handle)),
                                 Ref(color_interface::Object<const kce::Profile>(srgb.handle)),
                                 {kce::Intent::kRelativeColorimetric, compensation});
    };
    // If both settings led to the same transform, the comparison below would say nothing about the
    // option.
    EXPECT_NE(with(true), with(false));
    // Compares identity, not colors, so it relies on the engine giving the same transform for the
    // same request.
    return made && made->transform == with(true);
  };
  EXPECT_TRUE(compensates());

  // The option is set on a second thread that starts the library for itself. Seeing the change
  // here shows that the value does not belong to a thread, and the join makes sure that it was set
  // before it is read.
  std::thread([] {
    test::StartedLibrary library;
    EXPECT_EQ(color_interface::KCSetBlackPointCompensationOption(0), kKCNoError);
  }).join();
  ASSERT_EQ(color_interface::KCGetBlackPointCompensationOption(&value), kKCNoError);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(PDPrefGetBlackPointCompensation(), drawing);
  EXPECT_FALSE(compensates());

  // The other direction: flipping the drawing preference must not move the option.
  PDPrefSetBlackPointCompensation(!drawing);
  ASSERT_EQ(color_interface::KCGetBlackPointCompensationOption(&value), kKCNoError);
  EXPECT_EQ(value, 0u);
  // Besides testing the way back, this restores the value 1 that the test of the tables expects to
  // read.
  EXPECT_EQ(color_interface::KCSetBlackPointCompensationOption(1), kKCNoError);
  EXPECT_TRUE(compensates());
}

TEST(ColorInterface, ProfileListsPresetsAndSettings) {
  const test::TempFolder folder;
  ThreadSlot<ThreadSetup>().color_profile_folders.emplace_back(folder.path());
  test::WriteFile(folder / "Proofs.colorsettings", "kpc =0\nwCMY=U.S. Web Coated (SWOP) v2\n");

  Held<KCEProfileList, KCUnReferenceProfileList> list;
  ASSERT_EQ(KCMakeProfileList(&list, kKCSpaceRGB), kKCNoError);
  uint32_t count = 0, code = 0;
  ASSERT_EQ(KCProfileListCount(list, &count), kKCNoError);
  // The folder holds a settings file but no profile, so sRGB is the only RGB entry and index 1 is
  // already past the end.
  ASSERT_EQ(count, 1u);
  HeldString description;
  ASSERT_EQ(KCProfileListItemDescription(list, 0, &description), kKCNoError);
  EXPECT_EQ(KCProfileListItemCode(list, 0, &code), kKCNoError);
  EXPECT_EQ(code, uint32_t{kKCProfileSRGB});
  EXPECT_EQ(KCProfileListItemCode(list, 1, &code), kKCErrParameter);

  Held<KCEPresetList, KCUnReferencePresetList> presets;
  EXPECT_EQ(KCMakePresetList(&presets.handle, 1), kKCErrParameter);
  ASSERT_EQ(KCMakePresetList(&presets, 0), kKCNoError);
  ASSERT_EQ(KCPresetListCount(presets, &count), kKCNoError);
  ASSERT_EQ(count, 1u);
  HeldString file, name, name_of_file;
  // The file comes back as a full path, the name without folder and ending. KCPresetFileToName
  // must derive the same name from the path alone.
  ASSERT_EQ(color_interface::KCPresetListItemFileAndNameU(presets, 0, &file, &name), kKCNoError);
  EXPECT_EQ(Ascii(file), folder / "Proofs.colorsettings");
  EXPECT_EQ(Ascii(name), "Proofs");
  ASSERT_EQ(KCPresetFileToName(file, &name_of_file), kKCNoError);
  EXPECT_EQ(Ascii(name_of_file), "Proofs");

  Held<KCESettings, KCUnReferenceSettings> settings;
  ASSERT_EQ(KCMakeSettings(&settings, 0), kKCNoError);
  uint32_t value = 7;
  // New settings hold nothing, which is an answer of its own and not a zero. This has to be
  // checked before the file is loaded, since the file does set the value to 0.
  EXPECT_EQ(KCGetSettingsUnsigned32(settings, kKCSettingBlackPointCompensation, &value),
            kKCErrNoValue);
  EXPECT_EQ(KCLoadSettings(settings, (folder / "missing.colorsettings").c_str()), kKCErrFile);
  std::u16string wide_path;
  // Widening one char at a time gives correct UTF-16 only for ASCII, which is what the helper
  // returns.
  for (const char c : Ascii(file)) wide_path += char16_t(c);
  ASSERT_EQ(color_interface::KCLoadSettingsU(settings,
                                             reinterpret_cast<const uint16_t*>(wide_path.c_str())),
            kKCNoError);
  EXPECT_EQ(KCGetSettingsUnsigned32(settings, kKCSettingBlackPointCompensation, &value),
            kKCNoError);
  EXPECT_EQ(value, 0u);
  HeldString cmyk;
  ASSERT_EQ(KCGetSettingsString(settings, kKCSettingWorkingCMYK, &cmyk), kKCNoError);
  EXPECT_EQ(Ascii(cmyk), "U.S. Web Coated (SWOP) v2");
  KCEProfile untouched = nullptr;
  // The setting can be read as text, yet asked for as a profile it has no value, and the handle
  // stays null.
  EXPECT_EQ(KCGetSettingsProfile(settings, kKCSettingWorkingCMYK, &untouched), kKCErrNoValue);
  EXPECT_EQ(untouched, nullptr);
}

TEST(ColorInterface, WorkingSpaces) {
  // A plain handle, because the test does not release working space profiles. The monitor's
  // profile further down is released, so it goes into a HeldProfile.
  KCEProfile profile = nullptr;
  // Neither 3 nor -1 is a family, and here the answer is kKCErrGeneral where other calls give
  // kKCErrParameter.
  EXPECT_EQ(KCGetWorkingSpaceProfile(3, &profile), kKCErrGeneral);
  EXPECT_EQ(KCGetWorkingSpaceProfile(-1, &profile), kKCErrGeneral);
  ASSERT_EQ(KCGetWorkingSpaceProfile(kKCFamilyCMYK, &profile), kKCNoError);
  uint32_t space = 0;
  EXPECT_EQ(KCProfileColorSpace(profile, &space), kKCNoError);
  EXPECT_EQ(space, uint32_t{kKCSpaceCMYK});

  // The default RGB space is the display's.
  ASSERT_EQ(KCGetWorkingSpaceProfile(kKCFamilyRGB, &profile), kKCNoError);
  HeldProfile display;
  ASSERT_EQ(KCMonitorProfile(&display, nullptr), kKCNoError);
  KSBool match = false;
  EXPECT_EQ(KCProfilesMatch(profile, display, &match), kKCNoError);
  EXPECT_TRUE(match);
}

TEST(ColorInterface, TheTablesReachTheFunctions) {
  const KSAtom name = KSAtomFromString("KestColorHFT");
  // Asking for a version one higher than the table's gives no table, not the nearest one.
  EXPECT_FALSE(KSGetHFTByNameAndVersion(name, 0xC0001));
  const HFT table = KSGetHFTByNameAndVersion(name, 0xC0000);
  ASSERT_TRUE(table);
  uint32_t count = 0;
  // Table entries carry no type, so the cast must name the exact signature. Taking it from the
  // declared function keeps the two in step.
  EXPECT_EQ(reinterpret_cast<decltype(&KCEngineCount)>(table[1])(&count), kKCNoError);
  EXPECT_EQ(count, 1u);
  // The functions that only the table has.
  uint32_t option = 7;
  EXPECT_EQ(reinterpret_cast<decltype(&color_interface::KCGetBlackPointCompensationOption)>(
                table[63])(&option),
            kKCNoError);
  // Reads the process-wide option, so this holds only while no earlier test leaves it off.
  EXPECT_EQ(option, 1u);

  const KSAtom private_name = KSAtomFromString("KestColorPrivateHFT");
  EXPECT_FALSE(KSGetHFTByNameAndVersion(private_name, 0x60001));
  const HFT private_table = KSGetHFTByNameAndVersion(private_name, 0x60000);
  ASSERT_TRUE(private_table);
  using ByName = KCResult (*)(int32_t, const char*);
  using LoadFile = KCResult (*)(const char*);
  const auto set_by_name = reinterpret_cast<ByName>(private_table[1]);
  const auto load_file = reinterpret_cast<LoadFile>(private_table[2]);
  EXPECT_EQ(set_by_name(3, "sRGB"), kKCErrGeneral);

  // An empty name changes no preference; a file that cannot be loaded still turns both on.
  PDPrefSetBlackPointCompensation(false);
  PDPrefSetUseOutputIntents(false);
  EXPECT_EQ(load_file(""), kKCErrGeneral);
  EXPECT_FALSE(PDPrefGetBlackPointCompensation());
  // The missing preset is not reported: the call answers kKCNoError all the same.
  EXPECT_EQ(load_file("No such preset"), kKCNoError);
  EXPECT_TRUE(PDPrefGetBlackPointCompensation());
  EXPECT_TRUE(PDPrefGetUseOutputIntents());

  // Choosing the gray working space by its description.
  HeldProfile srgb_gray;
  ASSERT_EQ(KCProfileFromCode(&srgb_gray, kKCProfileSRGBGray), kKCNoError);
  HeldString description;
  ASSERT_EQ(KCProfileDescription(srgb_gray, &description), kKCNoError);
  // The name is read from the profile itself, so the test does not depend on its wording.
  ASSERT_EQ(set_by_name(kKCFamilyGray, Ascii(description).c_str()), kKCNoError);
  // No name, or no family, chooses nothing and is no failure.
  EXPECT_EQ(set_by_name(kKCFamilyGray, nullptr), kKCNoError);
  EXPECT_EQ(set_by_name(-1, "Calibrated gray"), kKCNoError);
  KCEProfile gray = nullptr;
  // Read after the two calls that choose nothing, so it also shows that they left the earlier
  // choice in place.
  ASSERT_EQ(KCGetWorkingSpaceProfile(kKCFamilyGray, &gray), kKCNoError);
  KSBool match = false;
  EXPECT_EQ(KCProfilesMatch(gray, srgb_gray, &match), kKCNoError);
  EXPECT_TRUE(match);
}

}  // namespace
}  // namespace zolf
