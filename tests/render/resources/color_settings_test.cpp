// Colour-settings presets, working spaces named by description, and output profiles.

#include "render/resources/color_settings.h"
#include "color/catalog.h"
#include "color/icc_writer.h"
#include "crypto/md5.h"
#include "document/output_intent.h"
#include "render/resources/output_profiles.h"
#include "render/resources/resource_fixture.h"
#include "runtime/setup.h"
#include "support/files.h"
#include "zolf/color.h"
#include "zolf/preferences.h"

namespace zolf::test {
namespace {

using Family = vexel::ColorFamily;
using ColorSettings = ResourceTest;
using OutputProfiles = ResourceTest;

// sRGB's primaries with no gamma: a middle gray is lighter than sRGB's.
Bytes LinearRgb(const char* description) {
  // Each row of three is the X, Y and Z of one primary: red, then green, then blue. The middle
  // numbers, 0.2126, 0.7152 and 0.0722, add up to 1, so the three at full strength make a white of
  // luminance 1.
  const kce::Calibration linear{
      .matrix = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f}};
  // Profiles made here differ in their description alone, so a test that picks up the wrong one
  // notices only by name or by comparing the data.
  return kce::WriteCalibratedProfile(kce::ProfileSpace::kRgb, linear, description);
}

// The profile folders must be known before the colour engine first looks for profiles.
class ProfileFolder : public TempFolder {
 public:
  // The base class is built first, so path() already names the folder here.
  ProfileFolder() { ThreadSlot<ThreadSetup>().color_profile_folders.emplace_back(path()); }
};

// The same gray is drawn before and after the preset is loaded. ColorsAt gives one digit from 0 to
// 4 for each channel, so 128 of 255 reads as 2.
TEST_F(ColorSettings, APresetChangesHowDeviceColorsLook) {
  const ProfileFolder folder;
  WriteFile(folder / "linear.icc", AsChars(LinearRgb("Linear RGB")));
  // The file's stem is the name that the preset is loaded by. wCMY names an RGB profile here,
  // which is why the CMYK working space is still the default at the end.
  WriteFile(folder / "Linear.colorsettings",
            "wRGB=Linear RGB\nuoi =0\nkpc =0\nwCMY=sRGB IEC61966-2.1");
  const std::string gray = ".5 .5 .5 rg 0 0 100 100 re f";
  Draw(gray);
  EXPECT_EQ(ColorsAt({{50, 50}}), "222");

  // A preset that isn't found returns false and leaves the preferences alone: output intents are
  // still in use on the next line, which also gives the later check its starting point.
  EXPECT_FALSE(LoadColorSettingsPreset("Missing"));
  EXPECT_TRUE(PDPrefGetUseOutputIntents());
  ASSERT_TRUE(LoadColorSettingsPreset("Linear"));
  Draw(gray);
  // Half intensity without gamma is about 0.735 in sRGB, or 188 of 255. That is nearly three
  // quarters, hence 3 where the first drawing gave 2.
  EXPECT_EQ(ColorsAt({{50, 50}}), "333");
  // What is remembered is the whole path of the file, not the short name passed in.
  EXPECT_EQ(std::string_view(LastColorSettingsPreset()), folder / "Linear.colorsettings");
  EXPECT_FALSE(PDPrefGetUseOutputIntents());
  EXPECT_FALSE(PDPrefGetBlackPointCompensation());
  // Even with the flag set there is no monitor prefix, because this space is no longer the
  // display's.
  EXPECT_EQ(WorkingSpaceDescription(Family::kRgb, true), "Linear RGB");
  // An RGB profile cannot stand for CMYK.
  EXPECT_EQ(WorkingSpaceDescription(Family::kCmyk, false),
            kce::DefaultCmykProfile()->description());
}

TEST_F(ColorSettings, WorkingSpacesAreChosenByDescription) {
  const ProfileFolder folder;
  WriteFile(folder / "linear.icc", AsChars(LinearRgb("Linear RGB")));
  Load("null");
  const std::string display(kce::DisplayProfile()->description());
  // With the flag set, the display's own space is marked by the prefix; without it, the bare
  // description comes back.
  EXPECT_EQ(std::string_view(WorkingSpaceDescription(Family::kRgb, true)),
            std::string(kMonitorPrefix) + display);
  EXPECT_EQ(std::string_view(WorkingSpaceDescription(Family::kRgb, false)), display);

  // RGB moves away from the display's profile first, so that its return to it below can be seen.
  SetWorkingSpaceByName(Family::kRgb, "Linear RGB");
  EXPECT_EQ(WorkingSpace(Family::kRgb)->profile()->description(), "Linear RGB");
  // Only the prefix counts. No profile is called "any display", yet the display's is chosen.
  SetWorkingSpaceByName(Family::kRgb, std::string(kMonitorPrefix) + "any display");
  EXPECT_EQ(std::string_view(WorkingSpace(Family::kRgb)->profile()->description()), display);
  // The name belongs to an RGB profile, which cannot serve for gray, so the gray working space
  // keeps its family.
  SetWorkingSpaceByName(Family::kGray, "Linear RGB");
  EXPECT_EQ(WorkingSpace(Family::kGray)->family(), Family::kGray);
  // A family with no working space gets a fixed text rather than an error.
  EXPECT_EQ(WorkingSpaceDescription(Family::kLab, false), "Unknown Profile");
}

// Without settings, gray is calibrated gray of gamma 2.2, RGB the display's and CMYK the press's,
// and each has a profile to give.
TEST_F(ColorSettings, DefaultWorkingSpacesHaveTheirProfiles) {
  Load("null");
  const Ref<const kce::Profile>& gray = WorkingSpace(Family::kGray)->profile();
  // These two assertions stop the test before a null profile or a missing calibration is
  // dereferenced below.
  ASSERT_TRUE(gray);
  ASSERT_TRUE(gray->calibration());
  EXPECT_EQ(gray->space(), kce::ProfileSpace::kGray);
  EXPECT_FLOAT_EQ(gray->calibration()->gamma[0], 2.2f);
  // This is the D65 white, the same sum that the columns of LinearRgb's matrix give: 0.4124 +
  // 0.3576 + 0.1805 = 0.9505 for X.
  EXPECT_EQ(gray->calibration()->white_point, (std::array<float, 3>{0.9505f, 1, 1.089f}));
  EXPECT_EQ(gray->calibration()->black_point, (std::array<float, 3>{}));
  EXPECT_EQ(WorkingSpaceDescription(Family::kGray, false), "Calibrated gray");
  EXPECT_EQ(WorkingSpace(Family::kRgb)->profile()->description(),
            kce::DisplayProfile()->description());
  EXPECT_EQ(WorkingSpace(Family::kCmyk)->profile()->description(),
            kce::DefaultCmykProfile()->description());
  // One number serves both as the argument of the public call and as a Family value, so the two
  // numberings must stay in step.
  for (const int32_t family : {0, 1, 2}) {
    SCOPED_TRACE(family);
    KCEProfile profile = nullptr;
    EXPECT_EQ(KCGetWorkingSpaceProfile(family, &profile), kKCNoError);
    // The handle must be the working space's own profile object, not an equal copy, so addresses
    // are compared.
    const RefCounted* working = WorkingSpace(static_cast<Family>(family))->profile().get();
    EXPECT_EQ(profile, reinterpret_cast<KCEProfile>(working));
  }
  // Drawing still takes DeviceGray as it comes.
  Draw("0.5 g 0 0 100 100 re f");
  EXPECT_EQ(ColorsAt({{50, 50}}), "222");
}

TEST_F(ColorSettings, AnEngineProfileCanBeTheWorkingSpace) {
  Load("null");
  const auto linear = kce::Profile::FromData(LinearRgb("Linear RGB"));
  // The handle is a bare pointer and holds no reference; linear keeps the profile alive while it
  // is used.
  const auto handle = reinterpret_cast<KCEProfile>(linear.get());
  PDPrefSetWorkingRGB_KCE(handle);
  EXPECT_EQ(WorkingSpace(Family::kRgb)->profile(), linear);
  // An RGB profile is refused for CMYK with an error, unlike a choice by name, which leaves the
  // family as it was without raising.
  EXPECT_RAISES(kErrBadParameter, PDPrefSetWorkingCMYK_KCE(handle));
  // Null takes the working profile away. The colour setup is then made anew, and DeviceRGB has no
  // profile standing in for it.
  PDPrefSetWorkingRGB_KCE(nullptr);
  SetUpColors({});
  EXPECT_FALSE(colors->DeviceSpace(Family::kRgb)->profile());
}

TEST_F(OutputProfiles, ANameFindsAProfileOrAFallback) {
  const std::string press(kce::DefaultCmykProfile()->description());
  // Description and origin are folded into one string, so a single comparison checks both which
  // profile was found and whether it came from the document's output intent.
  const auto named = [&](std::optional<std::string_view> name, bool srgb, bool intent) {
    const OutputProfile output = CalColorProfileFromName(name, srgb, intent, doc);
    if (!output.profile) return std::string("none");
    return std::string(output.profile->description()) +
           (output.is_output_intent ? " (intent)" : "");
  };
  Load("null");
  EXPECT_EQ(named(press, false, false), press);
  // With both fallbacks off, a name that leads nowhere gives no profile. The intent fallback then
  // gives the press profile, as this document has no intent, and a missing name with the sRGB
  // fallback gives sRGB.
  EXPECT_EQ(named("OIHAK", false, false), "none");
  EXPECT_EQ(named("OIHAK", false, true), press);
  EXPECT_EQ(named(std::nullopt, true, false), "sRGB IEC61966-2.1");

  // Load makes its first argument object 1, which is how 1 0 R reaches the profile stream.
  Load(StreamObject(LinearRgb("Embedded RGB"), "/N 3"), {}, "",
       "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/DestOutputProfile 1 0 R>>]");
  // Both this name and the profile's own description lead to the document's intent without any
  // fallback. An unknown name gets there only through the intent fallback, which gave the press
  // profile when there was no intent.
  EXPECT_EQ(named("OIHAK-1", false, false), "Embedded RGB (intent)");
  EXPECT_EQ(named("Embedded RGB", false, false), "Embedded RGB (intent)");
  EXPECT_EQ(named("Unknown", false, true), "Embedded RGB (intent)");

  // A description beyond ASCII is named in the host encoding.
  Load(StreamObject(LinearRgb("Profil \u00E9pais"), "/N 3"), {}, "",
       "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/DestOutputProfile 1 0 R>>]");
  // The name holds é as the single byte E9, while the description that comes back has it as two
  // bytes of UTF-8. The hex escape ends at the p, which is no hex digit; a letter from a to f
  // there would be swallowed.
  EXPECT_EQ(named("Profil \xE9pais", false, false), "Profil \u00E9pais (intent)");
}

// Drawing takes an intent's own profile even without an identifier, and the identifier's in place
// of one that cannot be read. Printing and conversion take the profile of a named condition only,
// and the intent's own where it carries one.
TEST_F(OutputProfiles, OnlyDrawingTakesAProfileThatNamesNoCondition) {
  // The call hands over a reference of its own. Adopt takes it without adding another, so it is
  // released with the returned Ref.
  const auto handle = [&](KSBool& has_data) {
    return Ref<const kce::Profile>::Adopt(PDDocGetOutputProfileHandle(doc, &has_data));
  };
  // Starting from false shows that the first call sets the flag; the second document then finds it
  // true and must see it cleared.
  KSBool has_data = false;
  Load(StreamObject(LinearRgb("Embedded RGB"), "/N 3"), {}, "",
       "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/DestOutputProfile 1 0 R>>]");
  ASSERT_TRUE(DocumentOutputProfile(doc));
  EXPECT_EQ(std::string_view(DocumentOutputProfile(doc)->description()), "Embedded RGB");
  EXPECT_TRUE(handle(has_data));
  EXPECT_TRUE(has_data);

  Load(StreamObject(LinearRgb("Embedded RGB"), "/N 3"), {}, "",
       "/OutputIntents[<</S/GTS_PDFX/DestOutputProfile 1 0 R>>]");
  // Without an identifier the drawing profile is still found, while the two lookups below, for
  // printing and conversion, find none.
  const Ref<const kce::Profile> drawn = DrawingOutputProfile(doc);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(std::string_view(drawn->description()), "Embedded RGB");
  EXPECT_FALSE(DocumentOutputProfile(doc));
  EXPECT_FALSE(handle(has_data));
  EXPECT_FALSE(has_data);

  Load(StreamObject(AsBytes(std::string_view("not a profile")), "/N 4"), {}, "",
       "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(CGATS TR 001)"
       "/DestOutputProfile 1 0 R>>]");
  const Ref<const kce::Profile> named = DrawingOutputProfile(doc);
  ASSERT_TRUE(named);
  // Matches compares contents: the two profiles may be separate objects.
  EXPECT_TRUE(named->Matches(*kce::ProfileFromDescription(kce::kDefaultPressCondition)));
  // The identifier alone would name a known condition, but this intent carries a profile of its
  // own that cannot be read, and nothing replaces it here.
  EXPECT_FALSE(DocumentOutputProfile(doc));
}

TEST_F(OutputProfiles, AReferenceIsFollowedOnlyToPlainFilesThatMatch) {
  const TempFolder folder;
  const Bytes profile = LinearRgb("Referenced RGB");
  WriteFile(folder / "right.icc", AsChars(profile));
  WriteFile(folder / "other.icc", AsChars(LinearRgb("Referenced RGB, but another")));
  // The checksum is written as a hexadecimal PDF string, opened here and closed where it is put
  // into the dictionary. A byte of 167 gives A7: 167 >> 4 is 10 and 167 & 15 is 7.
  std::string checksum = "<";
  for (const uint8_t byte : Md5::Of(profile)) {
    checksum += "0123456789ABCDEF"[byte >> 4];
    checksum += "0123456789ABCDEF"[byte & 15];
  }
  // Each document states the checksum of right.icc, whatever its URLs are, so only that file's
  // contents can be accepted.
  const auto found = [&](const std::string& urls) {
    // The colour space is named by a four-character ICC signature, so the blank after RGB belongs
    // to it.
    Load("null", {}, "",
         "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/DestOutputProfileRef"
         "<</ProfileName(Referenced RGB)/ProfileCS(RGB )/CheckSum" +
             checksum + ">/URLs[" + urls + "]>>>>]");
    const Ref<const kce::Profile> referenced = DocumentOutputProfile(doc);
    return referenced && referenced->Matches(*kce::Profile::FromData(profile));
  };
  EXPECT_TRUE(found("(" + folder / "right.icc" + ")"));
  // A file whose contents differ does not end the search, and an entry may be a file specification
  // dictionary as well as a plain string.
  EXPECT_TRUE(found("(" + folder / "other.icc" + ")<</F(" + folder / "right.icc" + ")>>"));
  // A device, a folder or a missing file ends the search.
  for (const std::string& path : {std::string("/dev/zero"), folder.path(), folder / "none"})
    EXPECT_FALSE(found("(" + path + ")(" + folder / "right.icc" + ")")) << path;
}

TEST_F(OutputProfiles, AnIdentifierNamesTheProfileOfItsPrintingCondition) {
  // Three of the identifiers share one description, so the loop below writes that file three times
  // with the same contents.
  const std::pair<const char*, const char*> conditions[] = {
      {"CGATS TR 003", "SWOP2006_Coated3v2"},
      {"FOGRA27", "Europe ISO Coated FOGRA27"},
      {"FOGRA29", "ISO Uncoated"},
      {"FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)"},
      {"IFRA26", "U.S. Web Uncoated v2"},
      {"Ifra_NP_40lcm_neg+CTP", "U.S. Web Uncoated v2"},
      {"JCW2003", "Japan Web Coated (Ad)"},
      {"OF COM NE P4 F60", "U.S. Web Uncoated v2"},
  };
  const ProfileFolder folder;
  // Every file is in place before the first document asks for a profile; a single loop would start
  // looking while later ones were still missing.
  for (const auto& [identifier, description] : conditions) {
    WriteFile(folder / (std::string(description) + ".icc"), AsChars(LinearRgb(description)));
  }
  for (const auto& [identifier, description] : conditions) {
    Load("null", {}, "",
         std::string("/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(") + identifier +
             ")>>]");
    const Ref<const kce::Profile> profile = DocumentOutputProfile(doc);
    ASSERT_TRUE(profile) << identifier;
    EXPECT_EQ(std::string_view(profile->description()), description) << identifier;
  }
}

TEST_F(OutputProfiles, AJobDrawsIntoItsProfileOrAProof) {
  const std::string press(kce::DefaultCmykProfile()->description());
  // Draws the page into a raster whose colour space is the output profile and returns the channels
  // of its first pixel. Without a profile it notes a failure and returns an empty vector, so
  // callers check the size before indexing.
  const auto blue_in = [&](const OutputProfile& output) {
    EXPECT_TRUE(output.profile);
    if (!output.profile) return std::vector<int>();
    const int channels = output.profile->channels();
    // Rows are packed without padding, which row_bytes must agree with. The buffer is declared
    // before the port, so it outlives the port that writes into it.
    std::vector<uint8_t> pixels(kSide * kSide * channels);
    const auto port =
        vexel::RasterPort::Make({.pixels = pixels.data(),
                                 .row_bytes = kSide * channels,
                                 .bounds = {0, 0, kSide, kSide},
                                 .color_space = vexel::ColorSpace::Calibrated(output.profile)});
    DrawContent(params, *port);
    port->Flush();
    return std::vector<int>(pixels.begin(), pixels.begin() + channels);
  };
  MakePage("0 0 1 rg 0 0 100 100 re f");

  // A CMYK destination is kept only when asked for.
  EXPECT_EQ(CalColorMakeOutputProfile({.destination_name = press}, doc).profile,
            CalColorGetSRGBProfile());
  // Only the space is checked here, so this case does not say which CMYK profile the fallback
  // chooses.
  EXPECT_EQ(CalColorMakeOutputProfile({.destination_name = press, .cmyk_fallback = true}, doc)
                .profile->space(),
            kce::ProfileSpace::kCmyk);
  // The channels are cyan, magenta, yellow and black. Blue takes much of the first two and hardly
  // any yellow.
  const std::vector<int> inks =
      blue_in(CalColorMakeOutputProfile({.destination_name = press, .keep_cmyk = true}, doc));
  ASSERT_EQ(inks.size(), 4u);
  EXPECT_GT(inks[0], 200);
  EXPECT_GT(inks[1], 150);
  EXPECT_LT(inks[2], 40);

  // The proof shows on sRGB the duller blue that the press can print.
  const OutputProfileRequest proof = {.source_name = press, .use_source = true};
  const std::vector<int> proofed = blue_in(CalColorMakeOutputProfile(proof, doc));
  ASSERT_EQ(proofed.size(), 3u);
  // Untouched blue would be 0, 0, 255 and fail the first two bounds; the third makes sure that the
  // result is still clearly blue.
  EXPECT_GT(proofed[0], 20);
  EXPECT_LT(proofed[2], 200);
  EXPECT_GT(proofed[2], proofed[0] + 50);

  char other[] = "Other";
  // Under another product name the same request makes no proof, and blue arrives unchanged.
  KSSetConfiguration(atoms::Product, other);
  EXPECT_EQ(blue_in(CalColorMakeOutputProfile(proof, doc)), (std::vector<int>{0, 0, 255}));
}

// A port that says whether it is over a GDI device and keeps the space that it is given.
class DeviceContextPort final : public vexel::Port, public vexel::GdiPortInterface {
 public:
  // The second argument is only the answer that SetColorSpace gives; it does not stop the space
  // from being stored.
  explicit DeviceContextPort(int gdi, bool takes = true) : gdi_(gdi), takes_(takes) {}
  vexel::PortType type() const override { return vexel::PortType::kOther; }
  int IsWinGDIPort() const override { return gdi_; }
  bool SetColorSpace(Ref<const vexel::ColorSpace> space) override {
    ++calls;
    this->space = std::move(space);
    return takes_;
  }

  int calls = 0;
  // Starting from CMYK lets a test tell a port that was never touched from one set to RGB or
  // cleared to null.
  Ref<const vexel::ColorSpace> space = vexel::ColorSpace::DeviceCmyk();

 private:
  bool OnBeginGroup(const vexel::GroupAttributes&) override { return true; }
  void OnEndGroup() override {}
  void OnDraw(const vexel::Leaf&) override {}
  const int gdi_;
  const bool takes_;
};

TEST_F(OutputProfiles, OnlyAGdiPortTakesTheSrgbSpace) {
  uint8_t pixel[3] = {};
  const auto raster = vexel::RasterPort::Make({.pixels = pixel,
                                               .row_bytes = 3,
                                               .bounds = {0, 0, 1, 1},
                                               .color_space = vexel::ColorSpace::DeviceRgb()});
  EXPECT_EQ(CalColorAsGDIPort(raster.get()), nullptr);
  EXPECT_EQ(CalColorAsGDIPort(nullptr), nullptr);
  // Neither a port without a GDI device nor a null one is an error for the setter.
  CalColorSetGDIPortSRGB(raster.get());
  CalColorSetGDIPortSRGB(nullptr);

  struct Case {
    int gdi;
    bool is_gdi;
  };
  // Any value but zero counts as a GDI port, a negative one included.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{-2, true}}) {
    SCOPED_TRACE(c.gdi);
    const auto port = MakeRef<DeviceContextPort>(c.gdi);
    EXPECT_EQ(CalColorAsGDIPort(port.get()) != nullptr, c.is_gdi);
    CalColorSetGDIPortSRGB(port.get());
    EXPECT_EQ(port->calls, c.is_gdi ? 1 : 0);
    if (c.is_gdi) {
      ASSERT_TRUE(port->space);
      EXPECT_EQ(port->space->family(), Family::kRgb);
      EXPECT_EQ(port->space->profile(), CalColorGetSRGBProfile());
    } else {
      EXPECT_EQ(port->space->family(), Family::kCmyk);
    }
  }

  // No profile clears the space; the port's answer is passed on.
  const auto refusing = MakeRef<DeviceContextPort>(1, false);
  // The false comes from the port itself. The call did reach it, since its space has gone from
  // CMYK to null.
  EXPECT_FALSE(CalColorSetGDIPortProfile(*refusing, nullptr));
  EXPECT_EQ(refusing->space, nullptr);
  const auto taking = MakeRef<DeviceContextPort>(1);
  EXPECT_TRUE(CalColorSetGDIPortProfile(*taking, kce::DefaultCmykProfile()));
  EXPECT_EQ(taking->space->family(), Family::kCmyk);
}

}  // namespace
}  // namespace zolf::test
