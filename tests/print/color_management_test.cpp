// How a print job's colour-management choice becomes the interface's destination, its conversion
// options and the job's "UseDIC" and "PSLevel", and what the PostScript then carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "color/catalog.h"
#include "document/fixtures.h"
#include "graphics/model/color_converter.h"
#include "graphics/print/print_values.h"
#include "postscript_job.h"
#include "print/color_management.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "print/setup.h"
#include "render/resources/color_settings.h"
#include "support/files.h"
#include "zolf/print.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

using namespace vexel;
using print::PrintInterface;

constexpr std::string_view kPrinter = kPDPrintPrinterColorManagement;
constexpr std::string_view kSource = kPDPrintSameAsSource;

struct Choice {
  std::string_view name;
  std::optional<std::string_view> profile;
  bool separations;
  std::string_view level;
};

struct Outcome {
  double use_dic;
  std::string_view ps_level;
  std::optional<uint32_t> dic_policy;
  std::optional<bool> promote;
};

TEST_F(DocumentTest, ColourManagementChoicesSetTheJobAndItsOptions) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]>>"}));
  const std::string_view press = kce::kDefaultPressCondition;
  const struct {
    Choice choice;
    Outcome outcome;
  } kCases[] = {
      // The printer's management asks for CIE-based level 2 and tags the device families.
      {{kPrinter, std::nullopt, false, "Level2"}, {1, "Level2WithDEFG", 0x333, false}},
      {{kPrinter, std::nullopt, false, "Level3"}, {1, "Level3", 0x333, false}},
      // An empty profile counts as none.
      {{kPrinter, "", false, "Level3"}, {1, "Level3", 0x333, false}},
      // With a profile the printer gets colours converted to it.
      {{kPrinter, press, false, "Level3"}, {1, "Level3", 0x000, true}},
      {{kSource, std::nullopt, false, "Level2"}, {1, "Level2WithDEFG", 0x111, false}},
      {{kSource, std::nullopt, true, "Level2"}, {0, "Level2", std::nullopt, std::nullopt}},
      // An output profile by name converts and promotes gray to black.
      {{press, std::nullopt, false, "Level2"}, {0, "Level2", std::nullopt, true}},
      {{"No such profile", std::nullopt, false, "Level2"}, {0, "Level2", std::nullopt, true}},
  };
  for (const auto& [c, o] : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::string(c.profile.value_or("-")));
    PrintInterface iface(true, true, u"", u"");
    print::SetUpColorManagementByName(iface, c.name, c.profile, false, false, c.separations,
                                      kPrinter, kSource, c.level, doc);
    const ValueDict& postscript = *PrintGetDict(iface.job(), "PostScript");
    EXPECT_EQ(PrintGetNumber(postscript, "UseDIC"), o.use_dic);
    EXPECT_EQ(PrintGetString(postscript, "PSLevel"), o.ps_level);
    const ConversionOptionsDict& options = iface.color_options->dict;
    EXPECT_EQ(options.GetNumber(ConversionKey::kDicProfilePolicy), o.dic_policy);
    EXPECT_EQ(options.GetBool(ConversionKey::kPromoteDeviceGrayToSeparationBlack), o.promote);
    EXPECT_EQ(options.GetBool(ConversionKey::kFastColorTransform), false);
    // The destination is the press, the working CMYK space or the profile's, for every name that
    // chooses one.
    if (c.name == "No such profile") {
      EXPECT_FALSE(iface.destination);
      continue;
    }
    ASSERT_TRUE(iface.destination);
    EXPECT_EQ(iface.destination->family(), ColorFamily::kCmyk);
    EXPECT_TRUE(options.GetSpace(ConversionKey::kDefaultCmykProfile));
    // RGB colours stand for the working RGB space.
    EXPECT_EQ(options.GetSpace(ConversionKey::kDefaultRgbProfile), WorkingSpace(ColorFamily::kRgb));
  }
  // Separations that keep the source's colours take the destination as the CMYK source, and mark
  // the profile policy.
  PrintInterface iface(true, true, u"", u"");
  print::SetUpColorManagement(iface, kSource, std::nullopt, false, false, true, false, true,
                              "Level2", doc);
  const ConversionOptionsDict& options = iface.color_options->dict;
  EXPECT_EQ(options.GetSpace(ConversionKey::kDefaultCmykProfile), iface.destination);
  EXPECT_EQ(options.GetNumber(ConversionKey::kProfilePolicy), 0x10000200u);
}

TEST(ColourManagement, FamilyProfilePolicy) {
  ConversionOptionsDict options;
  print::SetFamilyProfilePolicy(options, ColorFamily::kRgb, true);
  EXPECT_EQ(options.GetNumber(ConversionKey::kProfilePolicy), 0x10000020u);
  // A word that was set without its mark gets the mark and the default for every family.
  options.Set(ConversionKey::kProfilePolicy, uint32_t{0x5});
  print::SetFamilyProfilePolicy(options, ColorFamily::kGray, false);
  EXPECT_EQ(options.GetNumber(ConversionKey::kProfilePolicy), 0x10002220u);
  print::SetFamilyProfilePolicy(options, ColorFamily::kSeparation, true);
  EXPECT_EQ(options.GetNumber(ConversionKey::kProfilePolicy), 0x10002220u);
}

// A PostScript job over the first page of a document.
struct Job : PostScriptJob {
  explicit Job(PDDoc doc) : PostScriptJob(doc, {0, 0, kPDPrintAllPages}) {}
  // Prints into `output`; with `keep_interface` through a PostScript interface kept in `iface`.
  KSErrorCode Run(bool keep_interface = false) {
    return Print([&] {
      if (!keep_interface) return;
      iface = print::MakePostScriptInterface(settings, params);
      settings.printInterface = iface.get();
    });
  }
  std::unique_ptr<PrintInterface> iface;
};

// What a page of RGB and gray prints as under each choice: kept, tagged CIE-based, or converted
// to the press's inks.
TEST_F(DocumentTest, ThePolicyKeepsTagsOrConvertsDeviceColours) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 200 300]", "1 0 0 rg 10 10 50 50 re f"));
  const struct {
    std::string_view name;
    const char* expected;
  } kCases[] = {
      {kSource, "\n1 0 0 rg\n"},
      {kPrinter, "ZolfDict /ZRGB get setcolorspace 1 0 0 setcolor"},
      {kce::kDefaultPressCondition, " k\n"},
  };
  for (const auto& c : kCases) {
    Job job(doc);
    job.UseColorManagement(c.name);
    ASSERT_EQ(job.Run(), kNoError) << c.name;
    const std::string& output = job.output;
    EXPECT_NE(output.find(c.expected), std::string::npos) << c.name;
    // Only the source's colours keep the device RGB red.
    EXPECT_EQ(output.find("\n1 0 0 rg\n") != std::string::npos, c.name == kSource) << c.name;
  }
}

// "No colour management" turns only the printer's management into the source's colours; a name
// that was not given is the printer's, whatever the switch says.
TEST_F(DocumentTest, NoColourManagementTurnsOnlyThePrintersIntoTheSources) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 40 20]", "1 0 0 rg 0 0 40 20 re f"));
  const struct {
    bool no_management, given;
    std::string_view name;
    bool printer;
  } kCases[] = {
      {true, false, "", true},      {true, false, kPrinter, false}, {true, true, kPrinter, false},
      {true, true, kSource, false}, {false, false, kSource, true},  {false, true, kSource, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.no_management << c.given << " " << c.name);
    Job job(doc);
    job.UseColorManagement(c.name);
    job.settings.colorManagementNameGiven = c.given;
    job.settings.noColorManagement = c.no_management;
    ASSERT_EQ(job.Run(true), kNoError);
    EXPECT_EQ(job.iface->color_options->dict.GetNumber(ConversionKey::kDicProfilePolicy),
              c.printer ? 0x333u : 0x111u);
  }
}

// Each sheet hands the session the job's spot inks among its conversion options.
TEST_F(DocumentTest, TheConversionOptionsListTheJobsInks) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 20]/Contents 4 0 R"
                    "/Resources<</ColorSpace<</CS0[/Separation/Gold/DeviceCMYK"
                    "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 .2 1 0]/N 1>>]>>>>>>",
                    StreamObject("", "/CS0 cs 1 sc 0 0 40 20 re f")}));
  Job job(doc);
  ASSERT_EQ(job.Run(true), kNoError);
  const Vector<Ref<const ColorSpace>>* inks =
      job.iface->color_options->dict.GetSpaces(ConversionKey::kInkList);
  ASSERT_TRUE(inks);
  ASSERT_EQ(inks->size(), 1u);
  EXPECT_EQ((*inks)[0]->colorants()[0], "Gold");
}

// CMYK that the printer manages goes out in a CIE-based space of the working CMYK space, which
// an interpreter draws as the colour engine sees those inks.
TEST_F(DocumentTest, APrinterDrawsManagedCmykAsItsProfileSaysItLooks) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 40 20]", "0.8 0.1 0.3 0.05 k 0 0 40 20 re f"));
  Job job(doc);
  job.settings.psLevel = 3;
  ASSERT_EQ(job.Run(), kNoError);
  const std::string& output = job.output;
  ASSERT_NE(output.find("/CIEBasedDEFG"), std::string::npos);

  const TempFolder folder;
  WriteFile(folder / "cmyk.ps", output);
  const auto drawn = RunCommand(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=40 "
      "-dDEVICEHEIGHTPOINTS=20 -o " +
      folder / "cmyk.ppm " + folder / "cmyk.ps 2>&1");
  if (drawn.status == 127) GTEST_SKIP() << "Ghostscript is not installed";
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  const std::string picture = ReadFile(folder / "cmyk.ppm");
  ASSERT_GT(picture.size(), 40u * 20 * 3);
  const size_t at = picture.size() - 40 * 20 * 3 + (10 * 40 + 20) * 3;
  const float cmyk[4] = {0.8f, 0.1f, 0.3f, 0.05f};
  float rgb[3] = {};
  ConvertOneColor(WorkingSpace(ColorFamily::kCmyk), cmyk, ColorSpace::DeviceRgb(), rgb);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(uint8_t(picture[at + c]), rgb[c] * 255, 12) << c;
  }
}

}  // namespace
}  // namespace zolf::test
