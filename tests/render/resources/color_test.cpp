// Colour spaces, and what the device spaces stand for in a drawing.

#include "document/color_preferences.h"
#include "graphics/ports/recording_port.h"
#include "render/resources/color_settings.h"
#include "render/resources/resource_cache.h"
#include "render/resources/resource_fixture.h"

namespace zolf::test {
namespace {

using Family = vexel::ColorFamily;
using ColorSpaces = ResourceTest;
using ColorSetup = ResourceTest;

// These strings are built from one another when the program starts, in the order written here. One
// moved above a string that it uses would read it before it was built.
const std::string kWhitePoint = "/WhitePoint[.95 1 1.09]";
const std::string kCalRgb = "[/CalRGB<<" + kWhitePoint + ">>]";
const std::string kTintToRed = "<</FunctionType 2/Domain[0 1]/N 1/C0[1 1 1]/C1[1 0 0]>>";
// Four results, as a CMYK alternate needs.
const std::string kTintToCyan = "<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[1 0 0 0]>>";
const std::string kCmykProcess =
    "/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>";
// Accepted among the attributes of a plain DeviceN space but refused for an NChannel one; the last
// two cases of the error table show both.
const std::string kLabProcess =
    "/Process<</ColorSpace[/Lab<<" + kWhitePoint + ">>]/Components[/L/a/b]>>";
const std::string kSpot = "[/Separation/Spot/DeviceRGB" + kTintToRed + "]";

// A count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

TEST_F(ColorSpaces, EachFaultHasItsError) {
  // Left without its closing bracket, so that each case can add an attributes dictionary before it
  // closes the array.
  const std::string device_n = "[/DeviceN[/Spot]/DeviceRGB" + kTintToRed;
  // A case without an error must succeed. The Indexed string holds 5 bytes where two RGB entries
  // need 6. The space based on 1 0 R is its own base. The 33 colorants are refused for their
  // number although the tint transform is null as well, so the count is looked at first.
  ExpectErrors(
      AcquireColorSpace,
      {{"[/DeviceRGB]"},
       {"[/DeviceRGB/DeviceRGB]", kErrBadColorSpace},
       {"/Unknown", kErrWrongOperandType},
       {"[/Unknown]", kErrBadColorSpace},
       {"7", kErrWrongOperandType},
       {"[/CalGray<<>>]", kErrArrayBounds},
       {"[/CalGray<</WhitePoint[1 .9 1]>>]", kErrValueOutOfRange},
       {"[/CalGray<</Gamma 0" + kWhitePoint + ">>]", kErrValueOutOfRange},
       {"[/Lab<</Range[1 0 0 1]" + kWhitePoint + ">>]", kErrValueOutOfRange},
       {"[/Indexed/DeviceRGB 1<0000000000>]", kErrExpectedColorSpaceEnd},
       {"[/Indexed/Pattern 0<00>]", kErrBadColorSpace},
       {"[/Indexed 1 0 R 0<00>]", kErrInternal},
       {"[/Pattern/DeviceRGB/More]", kErrWrongOperandType},
       {"[/Separation/Spot/DeviceRGB]", kErrBadArrayLength},
       {"[/Separation/Spot/DeviceGray" + kTintToRed + "]", kErrWrongOperandType},
       {"[/Separation/Spot" + kSpot + kTintToRed + "]", kErrBadColorSpace},
       {"[/DeviceN[/All]/DeviceRGB" + kTintToRed + "]", kErrBadColorSpace},
       {"[/DeviceN[" + Repeated("/A", 33) + "]/DeviceRGB null]", kErrTooManyComponents},
       {device_n + "<</Colorants<</Spot" + kSpot + ">>>>]"},
       {device_n + "<</Colorants<</Other" + kSpot + ">>>>]", kErrWrongOperandType},
       {device_n + "<</Subtype/NChannel/MixingHints<<>>>>]", kErrBadColorSpace},
       // Each colorant of an NChannel space is a process component or a spot of its own.
       {device_n + "<</Subtype/NChannel/Colorants<</Spot" + kSpot + ">>>>]"},
       {device_n + "<</Subtype/NChannel>>]", kErrBadColorSpace},
       {"[/DeviceN[/Cyan]/DeviceCMYK" + kTintToCyan + "<</Subtype/NChannel" + kCmykProcess + ">>]"},
       {"[/DeviceN[/Spot]/DeviceCMYK" + kTintToCyan + "<</Subtype/NChannel" + kCmykProcess + ">>]",
        kErrBadColorSpace},
       {"[/DeviceN[/a]/DeviceRGB" + kTintToRed + "<</Subtype/NChannel" + kLabProcess + ">>]",
        kErrBadColorSpace},
       {"[/DeviceN[/a]/DeviceRGB" + kTintToRed + "<<" + kLabProcess + ">>]"}});
}

TEST_F(ColorSpaces, ALookupStreamMayBeOneEntryShort) {
  // DeviceGray takes one byte an entry, so a highest index of n calls for n + 1 bytes.
  const auto entries = [&](int highest, size_t bytes) {
    const CosValue space = Load("[/Indexed/DeviceGray " + std::to_string(highest) + " 2 0 R]",
                                {Stream("", std::string(bytes, 'x'))});
    return AcquireColorSpace(Scope(), space)->space->table_entries();
  };
  // Index 256 calls for 257 entries, but the stream is one short, and the table ends up with the
  // 256 that are allowed.
  EXPECT_EQ(entries(256, 256), 256);
  EXPECT_EQ(entries(3, 3), 3);
  // Bytes beyond the four that are needed are ignored.
  EXPECT_EQ(entries(3, 900), 4);
  // Two entries short is too much to forgive.
  EXPECT_RAISES(kErrExpectedColorSpaceEnd, entries(3, 2));
  // Nothing is missing here, so the table would have 257 entries, one more than allowed.
  EXPECT_RAISES(kErrWrongOperandType, entries(256, 257));
}

TEST_F(ColorSpaces, AProfileIsUsedUnlessItIsBadOrSuppressed) {
  // The profile stream is the first extra object and so gets number 2.
  const auto read = [&](const std::string& profile) {
    const CosValue space = Load("[/ICCBased 2 0 R]", {profile});
    return AcquireColorSpace(Scope(), space)->space;
  };
  const std::string good = StreamObject(kce::Profile::Srgb()->Data(), "/N 3");
  EXPECT_TRUE(read(good)->profile()->looks_like_srgb());
  // The alternate takes the place of a profile that cannot be read; its calibration shows that it
  // was used.
  EXPECT_TRUE(read(Stream("/N 3/Alternate" + kCalRgb, "junk"))->profile()->calibration());
  // Without an alternate, the number of components picks a device family. Four means CMYK, while
  // two fits none and raises an error.
  EXPECT_EQ(read(Stream("/N 4", "junk"))->family(), Family::kCmyk);
  EXPECT_RAISES(kErrValueOutOfRange, read(Stream("/N 2", "junk")));
  // A stated length below zero is a fault of the stream, not a profile the engine refused.
  const std::string negative = "<</N 3/Alternate/DeviceRGB/Length -1>>stream\njunk\nendstream";
  EXPECT_RAISES(kErrWrongOperandType, read(negative));
  const CosValue bare = Load(negative);
  // The stream itself, given in place of a colour space, raises the same error.
  EXPECT_RAISES(kErrWrongOperandType, AcquireColorSpace(Scope(), bare));
  // A good profile does not excuse a Range or an Alternate that cannot be its own.
  const auto profile = kce::Profile::Srgb();
  // A view of the profile's bytes, not a copy, so the profile is held in a variable of its own.
  const ByteSpan srgb = profile->Data();
  EXPECT_TRUE(read(StreamObject(srgb, "/N 3/Range[0 1 0 1 0 1]/Alternate/DeviceRGB"))->profile());
  // In turn: five numbers where three pairs are needed, a pair that runs from 1 down to 0, a name
  // instead of an array, and an alternate of four components for a profile of three.
  for (const char* entries : {"/N 3/Range[0 1 0 1 0]", "/N 3/Range[0 1 1 0 0 1]", "/N 3/Range/All",
                              "/N 3/Alternate/DeviceCMYK"}) {
    EXPECT_RAISES(kErrBadColorSpace, read(StreamObject(srgb, entries))) << entries;
  }
  PDPrefSetSuppressICCSpaces(3, true);
  // The stream that gave a profile at the start of the test now gives a space without one.
  EXPECT_FALSE(read(good)->profile());
}

TEST_F(ColorSpaces, EachFamilyPaints) {
  // Each space comes with operands that should paint pure red. In the Indexed space over the spot,
  // the bytes 00 and FF are tints of 0 and 1, so index 1 is the full tint. The Lab numbers are
  // sRGB's red under a D50 white.
  const std::pair<std::string, std::string> reds[] = {
      {kSpot, "1"},
      {"[/DeviceN[/Spot]/DeviceRGB" + kTintToRed + "]", "1"},
      {"[/Indexed/DeviceRGB 1<000000FF0000>]", "1"},
      {"[/Indexed" + kSpot + " 1<00FF>]", "1"},
      {"[/Lab<</WhitePoint[.9642 1 .8249]/Range[-500 500 -200 200]>>]", "54.3 80.8 69.9"}};
  for (const auto& [space, color] : reds) {
    EXPECT_EQ(Draw("/C cs " + color + " scn 0 0 9 9 re f", "/ColorSpace<</C" + space + ">>"),
              kNoError);
    EXPECT_EQ(ColorsAt({{5, 5}}), "400") << space;
  }
}

// A build that fails is noted for each resource that was being built, inmost first.
TEST_F(ColorSpaces, AFailedBuildIsNotedForEachResourceItWasPartOf) {
  // The outer space is based on object 2, and object 2 on itself. Building object 2 therefore asks
  // for it again while it is still being built, which is the error expected here.
  const CosValue space = Load("[/Indexed 2 0 R 0<00>]", {"[/Indexed 2 0 R 0<00>]"});
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrInternal, AcquireColorSpace(Scope(), space));
  const std::string logged = testing::internal::GetCapturedStderr();
  const std::string line = "(err 0x40000001)\n";
  // The log must begin with this text. The number that follows is left out of the check, so edits
  // to that source file do not break the test.
  EXPECT_EQ(logged.find("HANDLER resource_cache.cpp line "), 0u) << logged;
  const size_t first = logged.find(line);
  ASSERT_NE(first, std::string::npos) << logged;
  // Searching from just past the first match finds a second note: one for object 2 and one for the
  // space around it.
  EXPECT_NE(logged.find(line, first + 1), std::string::npos) << logged;
  // Nothing was kept of it: the same request fails the same way.
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrInternal, AcquireColorSpace(Scope(), space));
  // A fresh note shows that the build was tried again and not answered from the cache.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("HANDLER "), std::string::npos);
}

TEST_F(ColorSpaces, ALongChainIsRefusedAndLeavesTheCacheUsable) {
  std::vector<std::string> chain;
  // Object 2 points to 3, object 3 to 4 and so on up to 498, which points to a 499 that is not
  // supplied. The limit on depth has to stop the build before it gets there.
  for (int next = 3; next < 500; ++next)
    chain.push_back("[/Pattern " + std::to_string(next) + " 0 R]");
  const CosValue first = Load("[/Pattern 2 0 R]", chain);
  EXPECT_RAISES(kErrTooComplex, AcquireColorSpace(Scope(), first));
  // The same error the second time shows that no resource was left marked as being built; that
  // would give kErrInternal, as it does for a space based on itself.
  EXPECT_RAISES(kErrTooComplex, AcquireColorSpace(Scope(), first));
}

TEST_F(ColorSetup, TheDeviceSpacesStartAtBlack) {
  // Fills the page with whatever colour is current after the given operators and reads its middle.
  const auto color_of = [&](const std::string& set_color) {
    Draw(set_color + " 0 0 100 100 re f");
    return ColorsAt({{50, 50}});
  };
  // Each space is paired with the operator that sets its black outright. For CMYK that is 0 0 0 1,
  // not all zeros, which would be no ink.
  const std::pair<const char*, const char*> spaces[] = {
      {"DeviceGray", "0 g"},    {"DeviceRGB", "0 0 0 rg"},    {"DeviceCMYK", "0 0 0 1 k"},
      {"__WorkingGray", "0 g"}, {"__WorkingRGB", "0 0 0 rg"}, {"__WorkingCMYK", "0 0 0 1 k"}};
  for (int with_profile = 0; with_profile < 2; ++with_profile) {
    // CMYK may stand for a profile's colours too.
    if (with_profile) SetWorkingSpace(kCmykFamily, kce::Profile::Press());
    for (const auto& [space, black] : spaces) {
      // Worked out anew in each pass, since the press profile may change how black looks.
      const std::string expected = color_of(black);
      // White would mean that nothing was drawn, and two blank pages would compare as equal.
      EXPECT_NE(expected, "444");
      EXPECT_EQ(color_of(std::string("/") + space + " cs"), expected) << space;
    }
  }
}

// A resource that names a working space is the space itself, not a device space standing for it.
TEST_F(ColorSetup, AWorkingSpaceResourceStartsAtFullComponents) {
  // The space is reached through a resource called CS0. Named directly in the cs operator, as in
  // the test above, it starts at black instead.
  const auto color_of = [&](const std::string& set_color, const std::string& resources = "") {
    Draw(set_color + " 0 0 100 100 re f", resources);
    return ColorsAt({{50, 50}});
  };
  // Full components are white for gray and RGB but all four inks for CMYK.
  const std::pair<const char*, const char*> spaces[] = {
      {"__WorkingGray", "1 g"}, {"__WorkingRGB", "1 1 1 rg"}, {"__WorkingCMYK", "1 1 1 1 k"}};
  for (const auto& [space, full] : spaces) {
    const std::string expected = color_of(full);
    EXPECT_EQ(color_of("/CS0 cs", std::string("/ColorSpace<</CS0/") + space + ">>"), expected)
        << space;
  }
}

TEST_F(ColorSetup, ResourcesAreKeptApartByTheDefaultSpaces) {
  const CosValue indexed =
      Load("[/Indexed/DeviceRGB 0<000000>]",
           {"<</ColorSpace<</DefaultRGB" + kCalRgb + "/DefaultCMYK" + kCalRgb + ">>>>"});
  const auto plain = AcquireColorSpace(Scope(), indexed);
  // The nested setup reads its default spaces from object 2, so one and the same Indexed array
  // gets a different base there.
  const auto nested = colors->ForNested(Object(2), Object(2));
  const auto calibrated = AcquireColorSpace({doc, Object(2), *nested}, indexed);
  // The result made first keeps the working space as its base even after the calibrated one was
  // built, so the two are cached separately.
  EXPECT_EQ(plain->space->base(), WorkingSpace(Family::kRgb));
  EXPECT_TRUE(calibrated->space->base()->profile()->calibration());
  // DefaultCMYK names a space of three components, which cannot stand for CMYK, so it is passed
  // over and the working space stays.
  EXPECT_EQ(nested->DeviceSpace(Family::kCmyk), WorkingSpace(Family::kCmyk));

  // The same object comes back while the cache holds it. After the purge a new one is built, and
  // as plain is still held, the new one cannot happen to have its address.
  EXPECT_EQ(AcquireColorSpace(Scope(), indexed), plain);
  ResCachePurgeDoc(doc);
  EXPECT_NE(AcquireColorSpace(Scope(), indexed), plain);
}

TEST_F(ColorSetup, ANewWorkingSpaceReachesCachedResources) {
  const CosValue name = Load("[/DeviceRGB]");
  // Puts the space into the cache while the working space has no calibration.
  EXPECT_FALSE(AcquireColorSpace(Scope(), name)->space->profile()->calibration());
  SetWorkingSpace(kRgbFamily, kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, {}));
  // No purge is needed: with the working space changed and the colours set up again, the same name
  // gives the new space.
  SetUpColors({});
  EXPECT_TRUE(AcquireColorSpace(Scope(), name)->space->profile()->calibration());
}

TEST_F(ColorSetup, TheFlagsDecideWhichSpacesAreSubstituted) {
  Load("null");
  // Gives a letter for each device space that has a profile standing in for it: G, R or C, picked
  // by the family's number. The order of that enumeration therefore matters here.
  const auto substituted = [&](const ColorSetupFlags& flags) {
    SetUpColors(flags);
    std::string letters;
    for (const Family family : {Family::kGray, Family::kRgb, Family::kCmyk}) {
      if (colors->DeviceSpace(family)->profile()) letters += "GRC"[static_cast<int>(family)];
    }
    return letters;
  };
  // Gray is never among the letters in these cases, even with no flags set.
  EXPECT_EQ(substituted({}), "RC");
  EXPECT_EQ(substituted({.do_not_substitute_working_spaces = true}), "");
  // The same answer as for a CMYK output in the next test.
  EXPECT_EQ(substituted({.working_spaces_only_for_change = true}), "R");
  EXPECT_EQ(substituted({.is_printing = true}), "");
  // Proofing brings back the substitution that printing alone turns off.
  EXPECT_EQ(substituted({.proofing = true, .is_printing = true}), "RC");
  EXPECT_EQ(substituted({.working_spaces_only_for_change = true, .is_printing = true}), "R");
  // The flag that still gives R when printing gives nothing for PostScript printing.
  EXPECT_EQ(substituted({.working_spaces_only_for_change = true, .is_ps_printing = true}), "");
}

// With working spaces only for a change of family, an RGB raster takes DeviceRGB as it comes and
// a CMYK one DeviceCMYK; a port that is no raster is taken for CMYK output.
TEST_F(ColorSetup, WorkingSpacesOnlyForChangeFollowTheOutputFamily) {
  Load("null");
  const auto substituted = [&](Family output) {
    SetUpColors({.working_spaces_only_for_change = true});
    // The output family goes onto the setup just made, so it must be set after SetUpColors and
    // again for every case.
    colors->SetOutputFamily(output);
    std::string letters;
    for (const Family family : {Family::kGray, Family::kRgb, Family::kCmyk}) {
      if (colors->DeviceSpace(family)->profile()) letters += "GRC"[static_cast<int>(family)];
    }
    return letters;
  };
  EXPECT_EQ(substituted(Family::kRgb), "C");
  EXPECT_EQ(substituted(Family::kCmyk), "R");
  EXPECT_EQ(OutputFamilyOf(vexel::RecordingPort()), Family::kCmyk);

  // A working RGB space far from the display's, which a red square shows through.
  SetWorkingSpace(kRgbFamily, kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, {}));
  const auto red_square = [&](const ColorSetupFlags& flags) {
    MakePage("1 0 0 rg 0 0 100 100 re f");
    // The setup reads the page's content, so it can only be made once MakePage has run.
    params.colors = MakeRef<ColorSetupObject>(params.content, CosDict(), flags);
    Draw();
    const std::vector<uint8_t>& pixels = Pixels();
    // The first pixel is enough, as the square covers the whole page.
    return std::vector<uint8_t>(pixels.begin(), pixels.begin() + 3);
  };
  // The profile shifts the red when DeviceRGB is substituted. With the flag set, the RGB raster
  // takes it untouched.
  EXPECT_NE(red_square({}), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(red_square({.working_spaces_only_for_change = true}),
            (std::vector<uint8_t>{255, 0, 0}));
}

TEST_F(ColorSetup, TheSwitchesAnswerWhetherAKindMayBeReplaced) {
  Load("null");
  struct Case {
    ColorSetupFlags flags;
    Family kind, output;
    bool required, expected;
  };
  // In these rows, without working_spaces_only_for_change the answer is the opposite of required:
  // false gives true and true gives false. With that flag the answer equals required, whatever the
  // printing flags say.
  const Case cases[] = {
      {{}, Family::kRgb, Family::kRgb, false, true},
      {{}, Family::kRgb, Family::kCmyk, true, false},
      {{.is_ps_printing = true}, Family::kRgb, Family::kCmyk, false, true},
      {{.working_spaces_only_for_change = true}, Family::kRgb, Family::kRgb, false, false},
      {{.working_spaces_only_for_change = true}, Family::kRgb, Family::kCmyk, true, true},
      {{.working_spaces_only_for_change = true, .is_printing = true},
       Family::kCmyk,
       Family::kRgb,
       true,
       true},
      {{.working_spaces_only_for_change = true, .is_printing = true, .is_ps_printing = true},
       Family::kCmyk,
       Family::kRgb,
       false,
       false},
      {{.working_spaces_only_for_change = true, .is_ps_printing = true},
       Family::kGray,
       Family::kRgb,
       false,
       false},
  };
  for (const Case& each : cases) {
    // The flags go in when the setup is made, so each case needs a new one.
    SetUpColors(each.flags);
    EXPECT_EQ(colors->TestSwitches(each.kind, each.output, each.required), each.expected)
        << static_cast<int>(each.kind) << " for " << static_cast<int>(each.output);
  }
}

TEST_F(ColorSetup, AnOutputIntentIsTheBlendingSpaceUnlessIgnored) {
  Load(StreamObject(kce::Profile::Srgb()->Data(), "/N 3"), {}, "",
       "/OutputIntents[<</DestOutputProfile 1 0 R>>]");
  const auto intent = OutputIntentSpace(doc);
  // With no flags, the document's intent stands for DeviceRGB ahead of the working space.
  EXPECT_EQ(colors->DeviceSpace(Family::kRgb), intent);
  SetUpColors({.do_not_substitute_working_spaces = true});
  // Turning substitution off does not affect blending, which still takes the intent.
  EXPECT_EQ(colors->GetBlendingSpace(), intent);
  PDPrefSetUseOutputIntents(false);
  // The setup is made anew after the preference changes; blending then falls back to the working
  // CMYK space.
  SetUpColors({});
  EXPECT_EQ(colors->GetBlendingSpace(), WorkingSpace(Family::kCmyk));
}

TEST_F(ColorSetup, APageGroupsSpaceComesBeforeTheOutputIntent) {
  Load(StreamObject(kce::Profile::Srgb()->Data(), "/N 3"), {}, "",
       "/OutputIntents[<</DestOutputProfile 1 0 R>>]");
  // Without a usable intent the test would prove nothing about which of the two comes first.
  ASSERT_TRUE(OutputIntentSpace(doc));
  CosDict(params.content)
      .Put(atoms::Group, CosDict::New(doc->cos, {{atoms::S, CosValue::Name(atoms::Transparency)},
                                                 {atoms::CS, CosValue::Name(atoms::DeviceGray)}}));
  // The fixture's own setup was made before the page had its group, so a new one is made here and
  // hides it.
  const auto colors = MakeRef<ColorSetupObject>(params.content, CosDict());
  EXPECT_EQ(colors->GetBlendingSpace()->family(), Family::kGray);
}

TEST_F(ColorSetup, APageGroupNeedsASpaceToBlendIn) {
  // Making the setup and asking for the space both happen inside the lambda, so an error from
  // either step is caught by the checks below.
  const auto blending_space = [&](const std::string& space) {
    const CosDict page = Load("<</Group<</S/Transparency/CS" + space + ">>>>");
    return MakeRef<ColorSetupObject>(page, CosDict())->GetBlendingSpace();
  };
  EXPECT_EQ(blending_space("/DeviceGray")->family(), Family::kGray);
  // A spot space and, below, a Lab one are valid colour spaces, but a group cannot blend in them,
  // so both are refused rather than replaced by a default.
  EXPECT_RAISES(kErrBadTransparencyGroup, blending_space(kSpot));
  EXPECT_RAISES(kErrBadTransparencyGroup, blending_space("[/Lab<<" + kWhitePoint + ">>]"));
}

}  // namespace
}  // namespace zolf::test
