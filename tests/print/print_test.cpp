// Printing documents: the job entry's checks, the PostScript of a small document through the
// print session, cancelling, permissions, EPS with its preview, and the resource tree.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "color/catalog.h"
#include "document/document.h"
#include "document/fixtures.h"
#include "document/globals.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "document/reference_base.h"
#include "document/security/permissions.h"
#include "graphics/print/print_values.h"
#include "heard_printing.h"
#include "interactive/annotations/appearance.h"
#include "postscript_job.h"
#include "print/entries.h"
#include "print/eps_preview.h"
#include "print/ext_print.h"
#include "print/float_matrix.h"
#include "print/job_options.h"
#include "print/marks.h"
#include "print/page_geometry.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/print_geometry.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "print/resource_tree.h"
#include "print/setup.h"
#include "print/tiles.h"
#include "print/trapping.h"
#include "render/page/annot_drawing.h"
#include "render/page/custom_content.h"
#include "render/page/inks.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "support/files.h"
#include "support/standard_names.h"
#include "threed/viewport_drawing.h"
#include "zolf/annot_handler.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/exception.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/font.h"
#include "zolf/hft.h"
#include "zolf/permissions.h"
#include "zolf/preferences.h"
#include "zolf/print.h"
#include "zolf/stream.h"
#include "zolf/text.h"

namespace zolf::test {
namespace {

std::string TwoPages() {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 100]/Rotate 90/Contents 5 0 R>>",
                  StreamObject("", "0 0 1 rg 10 10 50 50 re f")});
}

// A PostScript job over the first two pages of a document, which its procedures reach as their
// client data.
struct Job : PostScriptJob {
  explicit Job(PDDoc doc) : PostScriptJob(doc, {0, 1, kPDPrintAllPages}) {
    params.clientData = this;
  }
  int32_t Run() {
    RaiseIfError(Print());
    return result;
  }
  int pages_done = 0;
  int cancel_after = -1;
  bool cancelled = false;
};

Job& JobOf(PDPrintParams* params) { return *static_cast<Job*>(params->clientData); }

// A plate record of its whole size for the ink named.
PDSeparationPlate PlateOf(const char* colorant) {
  return {.size = sizeof(PDSeparationPlate), .Colorant = KSAtomFromString(colorant)};
}

// A separation record of `plates`, which must outlive it.
PDSeparationSpec SpecOf(std::span<PDSeparationPlate*> plates) {
  return {.size = sizeof(PDSeparationSpec),
          .plateCount = static_cast<uint32_t>(plates.size()),
          .plates = plates.data()};
}

// Has the device separate the plates of `spec` and trap as `trapping` says.
void SeparateOnDevice(Job& job, PDSeparationSpec& spec, uint32_t trapping) {
  job.settings.separationsInRIP = 1;
  job.settings.trappingMode = trapping;
  job.params.separation = &spec;
}

// The PostScript that the export writes for the document with a printer description file and an
// input slot chosen in it; the slot's text is given up.
std::string PrintWithInputSlot(PDDoc doc, const std::string& ppd, KSText slot) {
  Job job(doc);
  PDPrintPPDFeatures features{};
  features.InputSlot = slot;
  ZolfPrintDocParams params{};
  params.size = sizeof params;
  params.emitToPostScript = 1;
  params.settings = &job.settings;
  params.ppdFeatures = &features;
  params.ppdFile = KSTextFromEncoded(ppd.c_str(), 0);
  KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
  params.outputStream = stream;
  ZolfPrintDoc(doc, &params);
  KSStmClose(stream);
  KSTextDestroy(features.InputSlot);
  KSTextDestroy(params.ppdFile);
  return job.output;
}

// The settings' orientation turns the placed page on its sheet: flip mode 2 mirrors it left to
// right, 8 turns it a half turn, 4 does both; any other mode leaves it as it stands.
TEST_F(DocumentTest, TheFlipModeMirrorsOrTurnsThePageOnItsSheet) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 200 100]", "0 0 1 rg 0 0 50 40 re f"));
  const struct {
    uint16_t mode;
    const char* square;
  } kModes[] = {{1, "0 0 m 50 0 l 50 40 l 0 40 l h"},
                {2, "200 0 m 150 0 l 150 40 l 200 40 l h"},
                {4, "0 100 m 50 100 l 50 60 l 0 60 l h"},
                {8, "200 100 m 150 100 l 150 60 l 200 60 l h"}};
  for (const auto& [mode, square] : kModes) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.orientation = mode;
    job.Run();
    EXPECT_NE(job.output.find(square), std::string::npos) << mode;
  }
}

TEST_F(DocumentTest, PrintPagesRefusesBadRecords) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.params.size = 0;
  EXPECT_RAISES(kErrBadParameter, job.Run());
  job.params.size = 65537;
  EXPECT_RAISES(kErrBadParameter, job.Run());
  job.params.size = sizeof job.params;
  job.settings.size = 65537;
  EXPECT_RAISES(kErrBadParameter, job.Run());
  job.params.settings = nullptr;
  EXPECT_RAISES(kErrBadParameter, job.Run());
  EXPECT_TRUE(job.output.empty());
}

// A page of a larger user unit prints once at its size in points: its sheet, and what it draws.
TEST_F(DocumentTest, APageOfAUserUnitPrintsAtItsSizeInPoints) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 100 100]/UserUnit 2", "0 g 10 10 80 80 re f"));
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  EXPECT_EQ(job.Run(), 1);
  EXPECT_NE(job.output.find("%%PageBoundingBox: 0 0 200 200\n"), std::string::npos);
  EXPECT_NE(job.output.find("20 20 m 180 20 l 180 180 l 20 180 l h"), std::string::npos);

  // The port's transform from the sheet's top-down space: flipped at the top, then scaled by the
  // unit, and recorded in the page matrix.
  const SmartPDPage page(doc, 0);
  vexel::Matrix recorded;
  EXPECT_EQ(print::PDPrintSetPageTransform({0, 0, 200, 200}, page, &recorded),
            (vexel::Matrix{2, 0, 0, -2, 0, 200}));
  EXPECT_EQ(recorded, (vexel::Matrix{2, 0, 0, -2, 0, 200}));
  const SmartPDPage plain(Open(TwoPages()), 0);
  EXPECT_EQ(print::PDPrintSetPageTransform({0, 0, 612, 792}, plain, nullptr),
            (vexel::Matrix{1, 0, 0, -1, 0, 792}));
}

TEST_F(DocumentTest, PrintsEachPageOnASheetOfItsTurnedSize) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.params.pageDone = [](int32_t, PDPrintParams* params) { ++JobOf(params).pages_done; };
  EXPECT_EQ(job.Run(), 2);
  const std::string& ps = job.output;
  ASSERT_EQ(ps.rfind(WithStandardNames("{dsc}"), 0), 0u) << ps.substr(0, 40);
  EXPECT_NE(ps.find("%%Creator: Zolf 16.0.0"), std::string::npos);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
  EXPECT_TRUE(std::regex_search(ps, std::regex("%%PageBoundingBox: 0 0 200 300")));
  // The second page turns by 90 degrees: a 100 by 400 sheet.
  EXPECT_TRUE(std::regex_search(ps, std::regex("%%PageBoundingBox: 0 0 100 400")));
  // A page of the medium that the document's comments name names it again.
  EXPECT_NE(ps.find("%%DocumentMedia: Sheet 200 300 0 () ()\n"), std::string::npos);
  EXPECT_NE(ps.find("%%PageBoundingBox: 0 0 200 300\n%%PageMedia: Sheet\n"), std::string::npos);
  EXPECT_NE(ps.find("%%PageBoundingBox: 0 0 100 400\n%%BeginPageSetup"), std::string::npos);
  EXPECT_GT(job.pages_done, 2);
  EXPECT_NE(ps.find("%%EOF"), std::string::npos);
}

// Without the page-content switch each sheet prints blank, unless the client draws the page.
TEST_F(DocumentTest, ThePageContentSwitchLeavesThePagesOut) {
  const PDDoc doc = Open(TwoPages());
  Job with(doc);
  EXPECT_EQ(with.Run(), 2);
  const std::regex drawn("setcolor\\b|\\bf\\n");
  EXPECT_TRUE(std::regex_search(with.output.substr(with.output.find("%%Page: ")), drawn));
  Job without(doc);
  without.settings.printPageContent = 0;
  without.params.pageDone = [](int32_t, PDPrintParams* params) { ++JobOf(params).pages_done; };
  EXPECT_EQ(without.Run(), 2);
  EXPECT_NE(without.output.find("%%Pages: 2"), std::string::npos);
  EXPECT_TRUE(std::regex_search(without.output, std::regex("%%PageBoundingBox: 0 0 100 400")));
  const std::string body = without.output.substr(without.output.find("%%Page: "));
  EXPECT_FALSE(std::regex_search(body, drawn)) << body;
  EXPECT_GT(without.pages_done, 1);
  Job client(doc);
  client.settings.printPageContent = 0;
  client.params.clientDraw = [](void* data, int32_t, PDPage, PDPrintParams*) {
    ++static_cast<Job*>(data)->pages_done;
  };
  EXPECT_EQ(client.Run(), 2);
  EXPECT_EQ(client.pages_done, 2);
}

// A page shrunk to fit turns to the way the printable area stands when the job fits it to that
// area, and to the way the paper stands otherwise.
TEST_F(DocumentTest, APageFittedToThePrintableAreaTurnsToIt) {
  const PDDoc doc = Open(TwoPages());
  PDPrintPageLayout layout{};
  layout.paperWidth = 612;
  layout.paperHeight = 792;
  layout.printableWidth = 600;
  layout.printableHeight = 300;
  layout.printableXOffset = layout.printableYOffset = 6;
  layout.tileScale = 1;
  // The square's first side runs along the sheet's height once the page is turned.
  const std::regex turned("setcolor\\n(\\S+) \\S+ m \\1 \\S+ l");
  for (const uint16_t imageable : {0, 1}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.pageLayout = &layout;
    job.settings.autoRotate = job.settings.center = job.settings.shrinkToFit = 1;
    job.settings.imageableArea = imageable;
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(std::regex_search(job.output, turned), imageable == 1) << job.output;
  }
}

TEST_F(DocumentTest, TheJobTellsWhetherItsPagesShareOneSizeAndPrintAsBitmaps) {
  const PDDoc doc = Open(TwoPages());
  const auto uniform = [&](PDPrintPageRange range) {
    Job job(doc);
    job.range = range;
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
    job.params.outputStream = stream;
    const std::unique_ptr<print::PrintInterface> iface =
        print::MakePostScriptInterface(job.settings, job.params);
    job.settings.printInterface = iface.get();
    PDDocPrintPages(&job.params);
    KSStmClose(stream);
    // A PostScript job prints no page as a bitmap.
    EXPECT_EQ(vexel::PrintGetNumber(iface->job(), "PrintAsBitmap", true).value_or(-1), 0);
    EXPECT_EQ(vexel::PrintGetNumber(iface->job(), "PrintAsBitmapMaxDPI", true).value_or(-1), 150);
    return *vexel::PrintGetNumber(*vexel::PrintGetDict(iface->job(), "LogicalPages"),
                                  "PagesAreUniformSize");
  };
  EXPECT_EQ(uniform({0, 1, kPDPrintAllPages}), 0);
  EXPECT_EQ(uniform({1, 1, kPDPrintAllPages}), 1);
}

// Without an output stream the PostScript goes through the client's output procedures, the
// binary one for binary output; a job that gives only one has all of it through that one.
TEST_F(DocumentTest, OutputProceduresTakeThePostScript) {
  const PDDoc doc = Open(TwoPages());
  for (const uint16_t binary : {0, 1}) {
    for (const bool text_procedure : {false, true}) {
      Job job(doc);
      job.settings.binaryOutput = binary;
      const PDPrintOutputProc take = [](const void* data, uint32_t count, PDPrintParams* params,
                                        PDPrintParams*) -> uint32_t {
        JobOf(params).output.append(static_cast<const char*>(data), count);
        return count;
      };
      (text_procedure ? job.params.textOutput : job.params.binaryOutput) = take;
      EXPECT_EQ(PDDocPrintPages(&job.params), 2);
      EXPECT_NE(job.output.find("%%EOF"), std::string::npos) << binary << text_procedure;
    }
  }
}

// A procedure that takes less than it is given fails the job, the last block of output too.
TEST_F(DocumentTest, AShortWriteOfTheLastBlockFailsTheJob) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.params.textOutput = [](const void*, uint32_t count, PDPrintParams*, PDPrintParams*) {
    return count - 1;
  };
  EXPECT_RAISES(kErrCosWrite, PDDocPrintPages(&job.params));
}

TEST(Tiles, CountsAndPlacesAsTheLayoutSays) {
  // 1000 x 1000 on 600 x 800: 2 by 2, with or without the marks' margin.
  EXPECT_EQ(print::PDPrintTileCount(0, 1000, 1000, 600, 800, false).columns, 2);
  EXPECT_EQ(print::PDPrintTileCount(0, 1000, 1000, 600, 800, false).rows, 2);
  EXPECT_EQ(print::PDPrintTileCount(0, 1000, 1000, 600, 800, true).columns, 2);
  EXPECT_EQ(print::PDPrintTileCount(0, 500, 700, 600, 800, false).columns, 1);
  EXPECT_EQ(print::PDPrintTileCount(20, 1300, 100, 600, 800, false).columns, 3);
  // No tile is left once the overlap and the marks take the printable area.
  EXPECT_RAISES(kErrBadParameter, print::PDPrintTileCount(546, 1000, 1000, 600, 800, true));
  // A printable area of one point more than the overlap: counts saturate instead of wrapping.
  EXPECT_EQ(print::PDPrintTileCount(10, INT32_MAX, 100, 11, 800, false).columns,
            limits::kPrintListSlots);
  KSFixedRect rect{0, 100 << 16, 300 << 16, 0};
  print::PDPrintFirstTileRect(rect, 0, 50, 20);
  EXPECT_EQ(rect.right, 50 << 16);
  EXPECT_EQ(rect.bottom, 80 << 16);
}

// Gray RGB prints on the black ink alone when the job asks; other colours keep their own.
TEST_F(DocumentTest, GrayRgbPrintsOnBlackWhenAsked) {
  const PDDoc doc = Open(OnePagePdf(
      "/MediaBox[0 0 200 300]", "0.25 0.25 0.25 rg 10 10 50 50 re f 1 0.5 0 rg 70 10 50 50 re f"));
  for (const bool black : {false, true}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.rgbGrayToBlack = black;
    job.UseColorManagement(kPDPrintSameAsSource);
    EXPECT_EQ(job.Run(), 1);
    // Without the setting an RGB gray stays RGB, not a gray level that prints on black alone.
    EXPECT_EQ(job.output.find("\n0 0 0 0.75 k\n") != std::string::npos, black) << black;
    EXPECT_EQ(job.output.find("\n0.25 0.25 0.25 rg\n") != std::string::npos, !black) << black;
    EXPECT_EQ(job.output.find("\n0.25 g\n"), std::string::npos) << black;
    EXPECT_NE(job.output.find("\n1 0.5 0 rg\n"), std::string::npos) << black;
  }
}

// A half-transparent RGB gray is blended as RGB, and what the blend leaves gray prints on black
// alone: turned into black before the blend, the flattener would blend CMYK into the page's RGB
// and print a tint.
TEST_F(DocumentTest, TransparentGrayRgbBlendsBeforeItTurnsBlack) {
  const PDDoc doc =
      Open(OnePagePdf("/MediaBox[0 0 200 300]/Resources<</ExtGState<</H<</ca 0.5>>>>>>",
                      "/H gs 0.5 0.5 0.5 rg 10 10 50 50 re f"));
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.rgbGrayToBlack = true;
  job.UseColorManagement(kPDPrintSameAsSource);
  EXPECT_EQ(job.Run(), 1);
  // Half of 0.5 over white is a gray of 0.75: a quarter of black.
  EXPECT_NE(job.output.find("\n0 0 0 0.25"), std::string::npos);
  EXPECT_EQ(job.output.find(" rg\n"), std::string::npos);
}

// Under the printer's colour management gray and RGB colours, and ICC-based ones, are given
// CIE-based, as sRGB's, and CMYK in a CIE-based space of the CMYK working space's colours, for
// the printer to turn into its inks, a table defined once for the whole job.
TEST_F(DocumentTest, ThePrintersColourManagementGetsCieBasedColours) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 5 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R>>",
                    StreamObject("",
                                 "1 0.5 0 rg 10 10 50 50 re f 0.25 g 70 10 50 50 re f "
                                 "0 0 0 1 k 130 10 50 50 re f"),
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R>>"}));
  for (const bool printer : {true, false}) {
    Job job(doc);
    job.range = {0, 1, kPDPrintAllPages};
    job.UseColorManagement(printer ? kPDPrintPrinterColorManagement : kPDPrintSameAsSource);
    EXPECT_EQ(job.Run(), 2);
    const std::string& ps = job.output;
    // Both define the CIE-based spaces, for ICC-based colours; only the printer's tags device
    // colours with them.
    EXPECT_NE(ps.find("ZolfDict /ZRGB [/CIEBasedABC"), std::string::npos);
    EXPECT_EQ(ps.find("ZolfDict /ZRGB get setcolorspace 1 0.5 0 setcolor") != std::string::npos,
              printer);
    EXPECT_EQ(ps.find("ZolfDict /ZGray get setcolorspace 0.25 setcolor") != std::string::npos,
              printer);
    EXPECT_EQ(ps.find("\n1 0.5 0 rg\n") != std::string::npos, !printer);
    // The printer's CMYK stands for the CMYK working space's, in a table of its colours.
    EXPECT_EQ(ps.find("\n0 0 0 1 k\n") != std::string::npos, !printer);
    const std::string use = "ZolfSpaces /ZC0 get setcolorspace 0 0 0 1 setcolor";
    const size_t first_use = ps.find(use);
    EXPECT_EQ(first_use != std::string::npos, printer);
    const std::string definition = "currentglobal true setglobal ZolfSpaces /ZC0 [/CIEBasedDEFG";
    const size_t defined = ps.find(definition);
    EXPECT_EQ(defined != std::string::npos, printer);
    if (!printer) continue;
    // In global VM before the first page's content, and not again on the second page.
    EXPECT_LT(defined, first_use);
    EXPECT_LT(ps.find("%%Page: 1 1"), defined);
    EXPECT_EQ(ps.find(definition, defined + 1), std::string::npos);
    const size_t second_page = ps.find("%%Page: 2 2");
    ASSERT_NE(second_page, std::string::npos);
    EXPECT_NE(ps.find(use, second_page), std::string::npos);
  }
}

// Pattern cells and Type 3 glyphs, which may run on any page, give their CMYK colours in the same
// CIE-based space as the page does, under the printer's colour management.
TEST_F(DocumentTest, PatternsAndGlyphsGetTheCieBasedCmykOfThePage) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
       "/Resources<</Pattern<</P0 5 0 R>>/Font<</T3 6 0 R>>>>>>",
       StreamObject("",
                    "/Pattern cs /P0 scn 10 10 80 80 re f 0 g BT /T3 20 Tf 100 100 Td (a) Tj ET"),
       StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
                    "/Resources<<>>",
                    "0 1 0 0 k 0 0 5 5 re f"),
       "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 97"
       "/LastChar 97/Widths[1]/Encoding<</Differences[97/a]>>/CharProcs<</a 7 0 R>>>>",
       StreamObject("", "1 0 d0 0 0 1 0 k 0 0 1 1 re f")}));
  for (const bool printer : {false, true}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.UseColorManagement(printer ? kPDPrintPrinterColorManagement : kPDPrintSameAsSource);
    EXPECT_EQ(job.Run(), 1);
    const std::string& ps = job.output;
    const size_t cell = ps.find("/PaintProc");
    const size_t glyph = ps.find("/BuildGlyph");
    ASSERT_NE(cell, std::string::npos);
    ASSERT_NE(glyph, std::string::npos);
    const std::string use = "ZolfSpaces /ZC0 get setcolorspace ";
    EXPECT_EQ(ps.find(use + "0 1 0 0 setcolor", cell) != std::string::npos, printer);
    EXPECT_EQ(ps.find("0 1 0 0 k", cell) != std::string::npos, !printer);
    if (!printer) continue;
    EXPECT_NE(ps.find(use + "0 0 1 0 setcolor"), std::string::npos);
    // Defined once, before the page's content runs.
    const size_t defined = ps.find("ZolfSpaces /ZC0 [/CIEBasedDEFG");
    EXPECT_LT(ps.find("%%EndPageSetup"), defined);
    EXPECT_LT(defined, ps.find("makepattern"));
    EXPECT_LT(defined, ps.find("xyshow"));
    EXPECT_EQ(ps.find("ZolfSpaces /ZC1"), std::string::npos);
  }
}

// On a page that is flattened, Type 3 text of stencil glyphs stays text in a font of their
// procedures, so that it can still be read; glyphs of their own colours become what they draw.
// A flattened page blends in the job's custom output profile: half red over blue mixes in the
// press's inks there. A profile that nobody has, like none, leaves the page blending in RGB, and
// so does a job's colour management without a profile.
TEST_F(DocumentTest, AFlattenedPageBlendsInTheJobsOutputSpace) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 72 72]/Resources<</ExtGState<</H<</ca 0.5>>>>>>",
                                    "0 0 1 rg 0 0 72 72 re f /H gs 1 0 0 rg 0 0 72 72 re f"));
  const std::string press(kce::kDefaultPressCondition);
  const struct {
    const char* profile;  // the custom profile, if any
    const char* management;
    bool inks;
  } cases[] = {{nullptr, nullptr, false},
               {press.c_str(), nullptr, true},
               {"No such profile", nullptr, false},
               {nullptr, kPDPrintSameAsSource, false}};
  for (const auto& c : cases) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    if (c.profile) {
      job.settings.customProfile = 1;
      std::snprintf(job.settings.customProfileName, sizeof job.settings.customProfileName, "%s",
                    c.profile);
    }
    if (c.management) job.UseColorManagement(c.management);
    EXPECT_EQ(job.Run(), 1);
    const std::string& ps = job.output;
    const size_t flattened = ps.find("%%VRXFlattenerSettings");
    ASSERT_NE(flattened, std::string::npos);
    const std::string page = ps.substr(flattened, ps.find("showpage", flattened) - flattened);
    const bool mixed_in_rgb = page.find("0.502 0 0.498") != std::string::npos;
    const bool mixed_in_inks =
        std::regex_search(page, std::regex(R"(setcolorspace( [0-9.]+){4} setcolor)"));
    const std::string name = c.profile ? c.profile : c.management ? c.management : "none";
    EXPECT_EQ(mixed_in_rgb, !c.inks) << name;
    EXPECT_EQ(mixed_in_inks, c.inks) << name;
  }
}

TEST_F(DocumentTest, StencilType3TextOfAFlattenedPageStaysText) {
  for (const bool stencil : {true, false}) {
    const std::string glyph =
        stencil ? "1 0 0 0 1 1 d1 0 0 1 1 re f" : "1 0 d0 0 1 0 rg 0 0 1 1 re f";
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
         "/Group<</S/Transparency/CS/DeviceRGB>>"
         "/Resources<</ExtGState<</A<</ca 0.5>>>>/Font<</T3 5 0 R>>>>>>",
         StreamObject("", "0 0 1 rg BT /T3 20 Tf 100 100 Td (a) Tj ET /A gs 10 10 50 50 re f"),
         "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 97"
         "/LastChar 97/Widths[1]/Encoding<</Differences[97/a]>>/CharProcs<</a 6 0 R>>>>",
         StreamObject("", glyph)}));
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    EXPECT_EQ(job.Run(), 1);
    const std::string& ps = job.output;
    EXPECT_NE(ps.find("%%VRXFlattenerSettings"), std::string::npos);
    EXPECT_EQ(ps.find("/BuildGlyph") != std::string::npos, stencil) << stencil;
    EXPECT_EQ(ps.find("xyshow") != std::string::npos, stencil) << stencil;
  }
}

// Whether none of a layout's tile fields has been filled in: the tile grid, turn, offsets and the
// marks' margin.
// The tile grid that a job leaves in its layout: columns, rows, rotation, x and y offsets and the
// marks margin.
std::array<int64_t, 6> Grid(const PDPrintPageLayout& layout) {
  return {layout.tileColumns, layout.tileRows,    layout.tileRotation,
          layout.tileXOffset, layout.tileYOffset, layout.marksMargin};
}

TEST_F(DocumentTest, TilesALargePageOnSheetsOfThePrintersPage) {
  // A wide page, blue in its top right corner; it takes fewer tiles turned.
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 1100 550]", "0 0 1 rg 1000 450 100 100 re f"));
  for (const uint16_t mode : {1, 2}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    PDPrintPageLayout layout{};
    layout.paperWidth = 600;
    layout.paperHeight = 1200;
    layout.tileScale = 1.0;
    job.settings.tilingMode = mode;
    job.settings.pageLayout = &layout;
    EXPECT_EQ(job.Run(), 1);
    // Turned, the page fits one tile of the paper's size, and the caller's layout tells so.
    EXPECT_TRUE(std::regex_search(job.output, std::regex("%%PageBoundingBox: 0 0 600 1200")));
    EXPECT_NE(job.output.find("%%Pages: 1"), std::string::npos);
    EXPECT_EQ(Grid(layout), (std::array<int64_t, 6>{1, 1, 270, 25, 50, 0}));

    layout.paperHeight = 800;  // now 2 tiles, turned or not: it stays as it is
    Job tiled(doc);
    tiled.range = {0, 0, kPDPrintAllPages};
    tiled.settings.tilingMode = mode;
    tiled.settings.pageLayout = &layout;
    EXPECT_EQ(tiled.Run(), 1);
    EXPECT_NE(tiled.output.find("%%Pages: 2"), std::string::npos);
    EXPECT_TRUE(std::regex_search(tiled.output, std::regex("%%PageBoundingBox: 0 0 600 800")));
    EXPECT_EQ(Grid(layout), (std::array<int64_t, 6>{2, 1, 0, 50, 125, 0}));
    // Western tile marks stand at the tile's corners, in a margin of 27 points.
    PDPrintPageLayout marked = layout;
    const TempFolder marks_folder;
    // The first sheet of the job with those tile-mark flags, as Ghostscript draws it.
    std::string first;
    const auto print_marked = [&](uint32_t flags) {
      marked.tileMarkFlags = flags;
      Job with_marks(doc);
      with_marks.range = {0, 0, kPDPrintAllPages};
      with_marks.settings.tilingMode = mode;
      with_marks.settings.pageLayout = &marked;
      EXPECT_EQ(with_marks.Run(), 1);
      WriteFile(marks_folder / "marks.ps", with_marks.output);
      EXPECT_EQ(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -dFIXEDMEDIA "
                           "-dDEVICEWIDTHPOINTS=600 -dDEVICEHEIGHTPOINTS=800 -o " +
                           marks_folder / "m%d.ppm " + marks_folder / "marks.ps 2>&1")
                    .status,
                0);
      first = ReadFile(marks_folder / "m1.ppm");
      return first.size() > 600u * 800 * 3;
    };
    ASSERT_TRUE(print_marked(1));
    EXPECT_EQ(Grid(marked), (std::array<int64_t, 6>{3, 1, 0, 269, 98, 27}));
    const auto dark = [&](int x, int y_from_top) {
      const size_t at = first.size() - 600 * 800 * 3 + (size_t(y_from_top) * 600 + x) * 3;
      return uint8_t(first[at]) < 128;
    };
    EXPECT_TRUE(dark(15, 800 - 27)) << "left of the lower left corner";
    EXPECT_TRUE(dark(27, 800 - 15)) << "below it";
    EXPECT_FALSE(dark(15, 800 - 40));
    const auto inked_below = [&](int x0, int x1) {
      int count = 0;
      for (int y = 800 - 22; y < 800 - 12; ++y) {
        for (int x = x0; x < x1; ++x) count += dark(x, y);
      }
      return count;
    };
    EXPECT_EQ(inked_below(33, 200), 0) << "no tile information";
    // Tile information goes below the tile, beside its lower left corner.
    ASSERT_TRUE(print_marked(1 | 4));
    EXPECT_GT(inked_below(33, 200), 20);

    // The part of the page that the settings ask for is what is tiled: it fits one sheet.
    PDPrintPageLayout part_layout = layout;
    KSFixedRect part = Rect(600, 0, 1100, 550);
    Job half(doc);
    half.range = {0, 0, kPDPrintAllPages};
    half.settings.tilingMode = mode;
    half.settings.pageLayout = &part_layout;
    half.settings.pageRect = &part;
    EXPECT_EQ(half.Run(), 1);
    EXPECT_NE(half.output.find("%%Pages: 1"), std::string::npos) << mode;
    EXPECT_EQ(Grid(part_layout), (std::array<int64_t, 6>{1, 1, 0, 50, 125, 0}));

    // What a tile scale that cannot print raises: on a printer's page of a point, ten times the
    // page's size asks more sheets than a job may have; so does a scale that fits a float but
    // takes the page past 32-bit lengths; one that does not fit a float is out of range.
    const auto tiled_at = [&](double scale, int32_t paper) {
      PDPrintPageLayout refused_layout = layout;
      refused_layout.tileScale = scale;
      if (paper) refused_layout.paperWidth = refused_layout.paperHeight = paper;
      Job refused(doc);
      refused.range = {0, 0, kPDPrintAllPages};
      refused.settings.tilingMode = mode;
      refused.settings.pageLayout = &refused_layout;
      return Try([&] { refused.Run(); });
    };
    EXPECT_EQ(tiled_at(10, 1), kErrBadParameter);
    EXPECT_EQ(tiled_at(1e7, 0), kErrBadParameter);
    for (const double scale : {1e300, -1e300, std::numeric_limits<double>::infinity()}) {
      EXPECT_EQ(tiled_at(scale, 0), kErrNumberOutOfRange) << scale;
    }
    // The second tile shows the right half: the blue corner lands at the right of its sheet.
    const TempFolder folder;
    WriteFile(folder / "out.ps", tiled.output);
    const auto drawn = RunCommand(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -dFIXEDMEDIA "
        "-dDEVICEWIDTHPOINTS=600 -dDEVICEHEIGHTPOINTS=800 -o " +
        folder / "p%d.ppm " + folder / "out.ps 2>&1");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    for (const int sheet : {1, 2}) {
      const std::string picture = ReadFile(folder / ("p" + std::to_string(sheet) + ".ppm"));
      ASSERT_GT(picture.size(), 600u * 800 * 3);
      // Centred on the two tiles: x offset (600 + 600 - 1100) / 2 = 50, y offset 125.
      const auto blue = [&](int x, int y_from_top) {
        const size_t at = picture.size() - 600 * 800 * 3 + (size_t(y_from_top) * 600 + x) * 3;
        return uint8_t(picture[at]) < 50 && uint8_t(picture[at + 2]) > 200;
      };
      EXPECT_EQ(blue(500, 175), sheet == 2) << "mode " << mode << ", sheet " << sheet;
      EXPECT_FALSE(blue(100, 175));
    }
  }
}

// With printer marks a tiled sheet is trimmed at its paper: the crop marks stand 9 points out
// from the corners of the tile's paper, in the printer marks' margin, not at the tile marks.
TEST_F(DocumentTest, PrinterMarksOfATileStandAtItsPaper) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 1100 550]", "0 0 1 rg 10 10 50 50 re f"));
  PDPrintPageLayout layout{};
  layout.paperWidth = 600;
  layout.paperHeight = 800;
  layout.tileScale = 1.0;
  layout.tileMarkFlags = 1;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.tilingMode = 1;
  job.settings.pageLayout = &layout;
  job.settings.marks = kPDMarkCrop;
  EXPECT_EQ(job.Run(), 1);
  ASSERT_EQ(layout.marksMargin, 27u);
  // The first crop mark of each sheet: left of the paper's lower left corner, 36 up.
  const std::string marks = "setlinewidth 0 setlinecap [] 0 setdash\n";
  int sheets = 0;
  for (size_t at = job.output.find(marks); at != std::string::npos;
       at = job.output.find(marks, at + 1), ++sheets) {
    EXPECT_EQ(job.output.substr(at + marks.size(), 12), "27 36 moveto") << sheets;
  }
  EXPECT_EQ(sheets, 3);
  // Each tile is a sheet of the first page.
  for (const char* page : {"%%Page: 1 1\n", "%%Page: 1 2\n", "%%Page: 1 3\n"}) {
    EXPECT_NE(job.output.find(page), std::string::npos) << page;
  }
}

constexpr const char* kDejaVuLight = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";

// A page showing "Hi" in an embedded TrueType program without a ToUnicode map; empty when the
// program is not installed.
std::string HiInEmbeddedTrueType() {
  const std::string program = ReadFile(kDejaVuLight);
  if (program.empty()) return {};
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
                  "/Resources<</Font<</F1 5 0 R>>>>>>",
                  StreamObject("", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"),
                  "<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/Encoding/WinAnsiEncoding"
                  "/FirstChar 72/LastChar 105/FontDescriptor 6 0 R>>",
                  "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontFile2 7 0 R>>",
                  StreamObject("", program)});
}

// A reader of the PostScript finds the page's words: a downloaded glyph is named by the text
// that the font's encoding gives its code, the font having no ToUnicode map.
TEST_F(DocumentTest, DownloadedGlyphsAreNamedByTheirText) {
  const std::string file = HiInEmbeddedTrueType();
  if (file.empty()) GTEST_SKIP() << kDejaVuLight << " is not installed";
  const PDDoc doc = Open(file);
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  EXPECT_EQ(job.Run(), 1);
  EXPECT_NE(job.output.find("/uni0048"), std::string::npos);
  EXPECT_NE(job.output.find("/uni0069"), std::string::npos);
}

// An embedded TrueType program goes out as a Type 42 font when the job asks for that.
TEST_F(DocumentTest, AnEmbeddedTrueTypeFontGoesOutAsType42WhenAsked) {
  const std::string file = HiInEmbeddedTrueType();
  if (file.empty()) GTEST_SKIP() << kDejaVuLight << " is not installed";
  const PDDoc doc = Open(file);
  for (const uint16_t level : {2, 3}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.psLevel = level;
    job.settings.trueTypeAsType42 = 1;
    job.Run();
    // A full program's shaping tables are too long for one string, and are left out.
    EXPECT_NE(job.output.find("/FontType 42 def"), std::string::npos) << level;
    EXPECT_EQ(job.output.find("/FontType 3 def"), std::string::npos) << level;
  }
}

void Poke(KSStm stm, const char* text) {
  KSStmWrite(text, 1, static_cast<int32_t>(strlen(text)), stm);
}

// What plug-ins and the job's procedures write stands at the points they were called for.
TEST_F(DocumentTest, InsertionsLandAtTheirPoints) {
  const PDDoc doc = Open(TwoPages());
  const Listener setup(
      kPSPrintAfterBeginSetup, [](PDDoc, KSStm stm, void*) { Poke(stm, "%PokedSetup\n"); },
      nullptr);
  const Listener page_setup(
      kPSPrintAfterBeginPageSetup,
      [](PDDoc, int32_t page, KSStm stm, void*) {
        Poke(stm, page == 0 ? "%PokedPage0\n" : "%PokedPage1\n");
      },
      nullptr);
  const Listener trailer(
      kPSPrintAfterTrailer, [](PDDoc, KSStm stm, void*) { Poke(stm, "%PokedTrailer\n"); }, nullptr);
  Job job(doc);
  job.params.trailer = [](KSStm stm, PDPrintParams*) { Poke(stm, "%ClientTrailer\n"); };
  job.params.pageSetup = [](KSStm stm, PDPage page, PDPrintParams*) {
    Poke(stm, PDPageGetNumber(page) == 1 ? "%ClientPage1\n" : "%ClientPage0\n");
  };
  job.Run();
  const std::string& ps = job.output;
  const auto at = [&](const char* text) { return ps.find(text); };
  ASSERT_NE(at("%PokedSetup"), std::string::npos);
  EXPECT_LT(at("%%BeginSetup"), at("%PokedSetup"));
  EXPECT_LT(at("%PokedSetup"), at("%%EndSetup"));
  const size_t page2 = at("%%Page: 2 2");
  EXPECT_LT(at("%PokedPage0"), page2);
  EXPECT_LT(at("%ClientPage0"), page2);
  EXPECT_GT(at("%PokedPage1"), page2);
  EXPECT_GT(at("%ClientPage1"), page2);
  EXPECT_LT(at("%%Trailer"), at("%PokedTrailer"));
  EXPECT_LT(at("%ClientTrailer"), at("%%EOF"));
  EXPECT_LT(at("%%Trailer"), at("%ClientTrailer"));
}

// A PostScript XObject's own PostScript goes into the page where it is drawn, under the matrix
// there, only while the thread asks for it to be passed on; otherwise nothing of it prints.
TEST_F(DocumentTest, APostScriptXObjectPrintsItsPostScriptWhenAsked) {
  const PDDoc doc =
      Open(OnePagePdf("/MediaBox[0 0 200 300]/Resources<</XObject<</P 5 0 R>>>>",
                      "q 2 0 0 3 10 20 cm /P Do Q 0 0 1 rg 1 1 5 5 re f",
                      {StreamObject("/Type/XObject/Subtype/PS", "%XObjectOwnCode\n")}));
  ASSERT_EQ(PDPrefGetPassMCMetadata(), 0);
  const ScopeExit restore([] { PDPrefSetPassMCMetadata(0); });
  for (const int16_t pass : {0, 1}) {
    SCOPED_TRACE(pass);
    PDPrefSetPassMCMetadata(pass);
    EXPECT_EQ(PDPrefGetPassMCMetadata(), pass);
    PostScriptJob job(doc, {0, 0, kPDPrintAllPages});
    RaiseIfError(job.Print());
    const std::string& ps = job.output;
    const size_t code = ps.find("%XObjectOwnCode");
    if (!pass) {
      EXPECT_EQ(code, std::string::npos);
      continue;
    }
    ASSERT_NE(code, std::string::npos);
    EXPECT_EQ(ps.find("%XObjectOwnCode", code + 1), std::string::npos);
    const size_t begin = ps.rfind("BeginEPSF", code);
    ASSERT_NE(begin, std::string::npos);
    EXPECT_GT(begin, ps.find("%%Page: 1 1"));
    EXPECT_LT(code, ps.find("EndEPSF", code));
    // The matrix before it places the XObject where the content's matrix put it.
    const std::string head = ps.substr(begin, code - begin);
    EXPECT_NE(head.find("[2 0 0 3 10 20 ] concat"), std::string::npos) << head;
  }
}

// A plug-in hears of each page once before and once after it prints. What it writes before a page
// reaches the PostScript at the next point of insertion, so the document still begins as
// PostScript does.
TEST_F(DocumentTest, EachPageIsAnnouncedOnceAroundItsPrinting) {
  const PDDoc doc = Open(TwoPages());
  static std::vector<int32_t> will, did;
  will.clear();
  did.clear();
  const Listener before(
      kPDDocWillPrintPage,
      [](PDDoc, int32_t page, void* stm, void*) {
        will.push_back(page);
        Poke(static_cast<KSStm>(stm), page == 0 ? "%WillPage0\n" : "%WillPage1\n");
      },
      nullptr);
  const Listener after(
      kPDDocDidPrintPage, [](PDDoc, int32_t page, void*, int32_t, void*) { did.push_back(page); },
      nullptr);
  Job job(doc);
  job.Run();
  EXPECT_EQ(will, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(did, (std::vector<int32_t>{0, 1}));
  const std::string& ps = job.output;
  EXPECT_EQ(ps.rfind(WithStandardNames("{dsc}"), 0), 0u) << ps.substr(0, 40);
  const size_t page2 = ps.find("%%Page: 2 2");
  EXPECT_LT(ps.find("%WillPage0"), page2);
  EXPECT_GT(ps.find("%WillPage1"), page2);
  EXPECT_LT(ps.find("%WillPage1"), ps.find("%%EndPageSetup", page2));
}

// The job is announced, and its pages, before its first page is; what the job's clients write
// then stays in the set-up, after the comments.
TEST_F(DocumentTest, TheJobsPagesAreAnnouncedBeforeItsFirstPage) {
  const PDDoc doc = Open(TwoPages());
  const HeardPrinting printing;
  const Listener setup(
      kPSPrintBeforeEndSetup, [](PDDoc, KSStm stm, void*) { Poke(stm, "%PokedSetupEnd\n"); },
      nullptr);
  Job job(doc);
  job.Run();
  EXPECT_EQ(printing.heard, (std::vector<std::string>{"doc", "pages 0-1", "page 0", "done 0 0",
                                                      "page 1", "done 1 0", "end 0"}));
  const std::string& ps = job.output;
  EXPECT_EQ(ps.rfind(WithStandardNames("{dsc}"), 0), 0u) << ps.substr(0, 40);
  EXPECT_LT(ps.find("%%EndComments"), ps.find("%PokedSetupEnd"));
  EXPECT_LT(ps.find("%PokedSetupEnd"), ps.find("%%EndSetup"));
  EXPECT_EQ(ps.find("%%EndComments"), ps.rfind("%%EndComments"));
}

// A plug-in that asks is told, for each page, how its space maps onto its sheet as the sheet
// prints it (inside the margin of printer marks, when the job has them), and when each sheet has
// ended.
TEST_F(DocumentTest, EachPageTellsItsPrintMatrixAndTheEndOfItsSheet) {
  const PDDoc doc = Open(TwoPages());
  static std::vector<std::pair<int32_t, KSFixedMatrix>> told;
  static int sheets_ended = 0;
  const auto expect = [](const KSFixedMatrix& m, std::array<double, 6> want) {
    const KSFixed got[] = {m.a, m.b, m.c, m.d, m.h, m.v};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], static_cast<KSFixed>(want[i] * 65536)) << i;
  };
  for (const auto& [marks, margin] : {std::pair<uint32_t, double>{0, 0}, {kPDMarkCrop, 36}}) {
    SCOPED_TRACE(marks);
    told.clear();
    sheets_ended = 0;
    const Listener listener(
        kPDPageGetPrintMatrix,
        [](PDPage page, KSFixedMatrix* m, void*) { told.emplace_back(PDPageGetNumber(page), *m); },
        nullptr);
    const Listener ended(
        kPDPageDirectDrawToPlatform, [](void*) { ++sheets_ended; }, nullptr);
    Job job(doc);
    job.settings.marks = marks;
    job.Run();
    EXPECT_EQ(sheets_ended, 2);
    ASSERT_EQ(told.size(), 2u);
    // The page's clip stands where the matrix puts the page's corner.
    const std::string at = std::to_string(static_cast<int>(margin));
    const size_t clip = job.output.find(" re W n\n");
    ASSERT_NE(clip, std::string::npos);
    const size_t line = job.output.rfind('\n', clip) + 1;
    EXPECT_EQ(job.output.substr(line, at.size() * 2 + 2), at + " " + at + " ");
    EXPECT_EQ(told[0].first, 0);
    expect(told[0].second, {1, 0, 0, 1, margin, margin});
    // Turned a quarter clockwise, the 400 by 100 page stands 100 wide and 400 high.
    EXPECT_EQ(told[1].first, 1);
    expect(told[1].second, {0, -1, 1, 0, margin, 400 + margin});
  }
}

// The print matrix that a job of the document's first page tells that page.
KSFixedMatrix PrintMatrixOfTheFirstPage(Job& job) {
  static std::vector<KSFixedMatrix> told;
  told.clear();
  const Listener listener(
      kPDPageGetPrintMatrix, [](PDPage, KSFixedMatrix* m, void*) { told.push_back(*m); }, nullptr);
  job.range = {0, 0, kPDPrintAllPages};
  EXPECT_EQ(job.Run(), 1);
  EXPECT_EQ(told.size(), 1u);
  return told.empty() ? KSFixedMatrix{} : told.front();
}

// A page turned on its side that stands taller than the paper, printed at its size (not fitted,
// not turned to the paper), moves by what it stands over, so that its far edge meets the paper's.
TEST_F(DocumentTest, ATurnedPageTallerThanItsPaperMovesByTheOverhang) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 800 1000]/Rotate 90", "0 g 10 10 80 80 re f"));
  PDPrintPageLayout layout{};
  layout.paperWidth = 612;
  layout.paperHeight = 792;
  layout.printableWidth = 600;
  layout.printableHeight = 780;
  layout.tileScale = 1;
  const auto print = [&](float scale) {
    Job job(doc);
    job.settings.pageLayout = &layout;
    job.settings.center = job.settings.autoRotate = 0;
    job.settings.scale = scale;
    return PrintMatrixOfTheFirstPage(job);
  };
  // Page x runs down the sheet from its right edge, the sheet's top at 792. The page stands 800
  // high, 8 over the paper: its window moves 8 along x and the page 8 up, to 800.
  const KSFixedMatrix at_size = print(100);
  EXPECT_EQ(at_size.b, -kKSFixedOne);
  EXPECT_EQ(at_size.v, 800 * kKSFixedOne);
  // At 200 percent the paper holds 396 of the page's 800: it moves 404, to 2 x 1204 - 808.
  EXPECT_EQ(print(200).v, 1600 * kKSFixedOne);
}

// A page on its side prints on a paper of its turned size, unless both turning switches are set:
// then the paper keeps the crop box's own size and the page is turned back onto it. A page that
// keeps its media is never turned: its paper is its turned size whatever the switches.
TEST_F(DocumentTest, BothTurningSwitchesKeepTheCropBoxsOwnPaper) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 200 100]/Rotate 90", "0 g 0 0 100 100 re f"));
  const struct {
    uint16_t auto_rotate, rotate_and_center, keep_media;
    bool upright;
  } kCases[] = {{0, 0, 0, false}, {1, 0, 0, false}, {0, 1, 0, false},
                {1, 1, 0, true},  {1, 1, 1, false}, {0, 1, 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.auto_rotate << c.rotate_and_center << c.keep_media);
    Job job(doc);
    job.settings.autoRotate = c.auto_rotate;
    job.settings.rotateAndCenter = c.rotate_and_center;
    job.settings.keepMedia = c.keep_media;
    const KSFixedMatrix told = PrintMatrixOfTheFirstPage(job);
    const std::string size = c.upright ? "200 100" : "100 200";
    EXPECT_NE(job.output.find("%%DocumentMedia: Sheet " + size), std::string::npos);
    EXPECT_NE(job.output.find("%%PageBoundingBox: 0 0 " + size), std::string::npos);
    // Upright on its own paper, or turned a quarter onto the turned one.
    EXPECT_EQ(told.a, c.upright ? kKSFixedOne : 0);
    EXPECT_EQ(told.b == 0, c.upright);
  }
}

TEST_F(DocumentTest, ACancelStopsTheJobAndTellsTheClient) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.params.cancel = [](PDPrintParams*) -> uint16_t { return 1; };
  job.params.cancelled = [](PDPrintParams* params) { JobOf(params).cancelled = true; };
  job.Run();
  EXPECT_TRUE(job.cancelled);
  EXPECT_EQ(job.output.find("%%Page: 2"), std::string::npos);
}

// A client that stops the job while a page is being set up (here, when a plug-in writes the
// page's set-up) gets no drawing of that page.
TEST_F(DocumentTest, ACancelDuringAPagesSetUpLeavesThePageUndrawn) {
  const PDDoc doc = Open(TwoPages());
  static bool stop;
  stop = false;
  const Listener setup(
      kPSPrintAfterBeginPageSetup, [](PDDoc, int32_t page, KSStm, void*) { stop = page == 1; },
      nullptr);
  static std::vector<int32_t> drawn;
  drawn.clear();
  Job job(doc);
  job.params.cancel = [](PDPrintParams*) -> uint16_t { return stop; };
  job.params.cancelled = [](PDPrintParams* params) { JobOf(params).cancelled = true; };
  job.params.clientDraw = [](void*, int32_t page, PDPage, PDPrintParams*) {
    drawn.push_back(page);
  };
  job.Run();
  EXPECT_TRUE(job.cancelled);
  EXPECT_EQ(drawn, std::vector<int32_t>{0});
}

// Three pages: one with transparency, one that overprints a process colour and one that
// overprints a spot colour.
std::string FlattenedPages(const std::string& media) {
  const std::string overprint = "/Resources<</ExtGState<</O<</OP true/op true/OPM 1>>>>";
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]/MediaBox" + media + ">>",
       "<</Type/Page/Parent 2 0 R/Contents 7 0 R/Resources<</ExtGState<</A<</ca 0.5>>>>>>>>",
       "<</Type/Page/Parent 2 0 R/Contents 8 0 R" + overprint + ">>>>",
       "<</Type/Page/Parent 2 0 R/Contents 9 0 R" + overprint +
           "/ColorSpace<</S[/Separation/Gold/DeviceCMYK 6 0 R]>>>>>>",
       "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>",
       StreamObject("", "/A gs 1 0 0 rg 10 10 50 50 re f"),
       StreamObject("", "/O gs 0 1 0 0 k 10 10 50 50 re f"),
       StreamObject("", "/O gs /S cs 1 scn 10 10 50 50 re f")});
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whether a page is flattened depends on the appearances its print mode asks about: a comment's
// transparency counts when comments or stamps print, not for the document alone or its form
// fields.
TEST_F(DocumentTest, ThePrintModeChoosesTheAppearancesThatMakeAPageFlattened) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Annots[5 0 R]>>",
               StreamObject("", "1 0 0 rg 10 10 50 50 re f"),
               "<</Type/Annot/Subtype/Square/Rect[0 0 100 100]/F 4/AP<</N 6 0 R>>>>",
               StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 100 100]"
                            "/Resources<</ExtGState<</H<</ca 0.5>>>>>>",
                            "/H gs 0 0 1 rg 0 0 9 9 re f")}));
  const struct {
    uint16_t mode;
    size_t flattened;
  } kCases[] = {{kPDPrintDocument, 0},
                {kPDPrintDocumentAndComments, 1},
                {kPDPrintDocumentAndStamps, 1},
                {kPDPrintFormFieldsOnly, 0}};
  for (const auto& c : kCases) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.printWhat = c.mode;
    job.Run();
    EXPECT_EQ(Count(job.output, "%%VRXFlattenerSettings"), c.flattened) << c.mode;
  }
}

// A page flattened whole says how in a comment; overprinting is simulated, without the record's
// preserving of overprints, only when the job asks for it, and under the overprint scope 1 only
// where a spot colour is named. The caller's flattening record keeps its switch.
TEST_F(DocumentTest, FlattenedPagesSayHowTheyWereFlattened) {
  const PDDoc doc = Open(FlattenedPages("[0 0 200 200]"));
  FlattenerParams flattening = print::DefaultFlattenerParams();
  Job job(doc);
  job.range = {0, 2, kPDPrintAllPages};
  job.settings.flattenerParams = &flattening;
  job.Run();
  const std::string transparency =
      "%%VRXFlattenerSettings: Flattener used: Transparency:, Level: 80, ex: 300.00, in: 150.00, "
      "tx, st, cc\n";
  EXPECT_EQ(Count(job.output, transparency), 1u);
  EXPECT_EQ(Count(job.output, "Flattener used: OPP"), 0u);

  const struct {
    uint32_t scope;
    size_t overprinted;
  } kCases[] = {{0, 2}, {1, 1}};
  for (const auto& c : kCases) {
    Job simulating(doc);
    simulating.range = {0, 2, kPDPrintAllPages};
    simulating.settings.flattenerParams = &flattening;
    simulating.settings.blending = 1;
    simulating.settings.overprintScope = c.scope;
    simulating.Run();
    EXPECT_EQ(Count(simulating.output, transparency), 1u) << c.scope;
    EXPECT_EQ(Count(simulating.output,
                    "%%VRXFlattenerSettings: Flattener used: OPP, Level: 80, ex: 300.00, in: "
                    "150.00, tx, st, cc\n"),
              c.overprinted)
        << c.scope;
    EXPECT_EQ(flattening.preserveOverprint, 1);
  }

  // Cut into tiles a page gets no comment. A side counts to the sixteenth of a point: 499.95
  // points make two tiles of 250.
  const PDDoc tall = Open(FlattenedPages("[0 0 200 499.95]"));
  flattening.tilingMode = 1;
  Job tiled(tall);
  tiled.range = {0, 0, kPDPrintAllPages};
  tiled.settings.flattenerParams = &flattening;
  // The flattener tells the client's progress procedure how far it is through the tiles, with
  // no page counts and no text.
  struct Heard {
    int32_t current, total;
    float percent;
    bool text;
  };
  std::vector<Heard> heard;
  tiled.params.progress = [](int32_t current, int32_t total, float percent, const char* text, void*,
                             void* data) -> uint16_t {
    static_cast<std::vector<Heard>*>(data)->push_back({current, total, percent, text != nullptr});
    return 0;
  };
  tiled.params.progressData = &heard;
  tiled.Run();
  EXPECT_NE(Count(tiled.output, "%%Page: 1"), 0u);
  EXPECT_EQ(Count(tiled.output, "VRXFlattenerSettings"), 0u);
  const auto from_tiles = std::count_if(heard.begin(), heard.end(), [](const Heard& h) {
    return h.current == -1 && h.total == -1 && !h.text && h.percent >= 0 && h.percent <= 100;
  });
  EXPECT_GT(from_tiles, 0);
  EXPECT_EQ(heard.size() - static_cast<size_t>(from_tiles), 1u) << "and the page done";
}

// The job holds its document while it prints: a client that closes the document from one of the
// job's procedures gives up its own hold, and the job still prints every page.
TEST_F(DocumentTest, TheJobHoldsItsDocumentWhileItPrints) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.params.pageDone = [](int32_t, PDPrintParams* params) {
    if (JobOf(params).pages_done++ == 0) PDDocClose(params->doc);
  };
  EXPECT_EQ(job.Run(), 2);
  EXPECT_EQ(Count(job.output, "%%Page: "), 2u);
  EXPECT_NE(job.output.find("%%EOF"), std::string::npos);
  // The job's hold was the last.
  EXPECT_EQ(std::ranges::find(PDGetGlobals().documents, doc), PDGetGlobals().documents.end());
}

// The job prints from its own copies of the page rectangle and the flattening record: what the
// caller changes in its records while the job runs reaches none of the job's pages.
TEST_F(DocumentTest, TheJobKeepsItsOwnPartAndFlatteningRecord) {
  const std::string page =
      "<</Type/Page/Parent 2 0 R/Contents 5 0 R/Resources<</ExtGState<</A<</ca 0.5>>>>>>>>";
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                    "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 200 200]>>", page, page,
                    StreamObject("", "/A gs 1 0 0 rg 10 10 50 50 re f")}));
  static KSFixedRect part;
  static FlattenerParams flattening;
  part = Rect(0, 0, 150, 150);
  flattening = print::DefaultFlattenerParams();
  Job job(doc);
  job.settings.pageRect = &part;
  job.settings.flattenerParams = &flattening;
  job.params.pageDone = [](int32_t, PDPrintParams*) {
    part = Rect(0, 0, 50, 50);
    flattening.exResolution = 600;
  };
  EXPECT_EQ(job.Run(), 2);
  EXPECT_EQ(Count(job.output, "%%PageBoundingBox: 0 0 150 150\n"), 2u);
  EXPECT_EQ(Count(job.output, "ex: 300.00, in: 150.00"), 2u);
  EXPECT_EQ(Count(job.output, "ex: 600.00"), 0u);
}

// Only a PostScript printer's job whose printer wants them (the Phaser and DocuPrint switch)
// gets colour renderings, under the printer's colour management.
TEST_F(DocumentTest, APhaserPrinterGetsColourRenderings) {
  const PDDoc doc = Open(TwoPages());
  for (const auto& [to_printer, phaser, wanted] :
       {std::tuple{true, true, true}, {true, false, false}, {false, true, false}}) {
    Job job(doc);
    job.range = {0, 1, kPDPrintAllPages};
    job.settings.phaserDocuPrint = phaser;
    job.UseColorManagement(kPDPrintPrinterColorManagement);
    ZolfPrintDocParams params{};
    params.size = sizeof params;
    params.emitToPostScript = 1;
    params.settings = &job.settings;
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
    params.outputStream = stream;
    print::ZolfPrintDocPS(doc, params, nullptr, to_printer);
    KSStmClose(stream);
    EXPECT_EQ(Count(job.output, "/ColorRendering defineresource"), wanted ? 1u : 0u) << phaser;
    EXPECT_EQ(Count(job.output, "setcolorrendering"), wanted ? 2u : 0u) << phaser;
  }
}

// The client's progress procedure hears of each sheet done, and can stop the job.
TEST_F(DocumentTest, ProgressIsReportedForEachSheetAndCanCancel) {
  const PDDoc doc = Open(TwoPages());
  struct Call {
    int32_t current, total;
    float percent;
    std::string text;
  };
  struct Progress {
    std::vector<Call> calls;
    uint16_t answer = 0;
  } progress;
  const auto report = [](int32_t current, int32_t total, float percent, const char* text, void*,
                         void* data) -> uint16_t {
    auto& p = *static_cast<Progress*>(data);
    p.calls.push_back({current, total, percent, text ? text : ""});
    return p.answer;
  };
  Job job(doc);
  job.params.progress = report;
  job.params.progressData = &progress;
  job.Run();
  ASSERT_EQ(progress.calls.size(), 2u);
  EXPECT_EQ(progress.calls[0].current, 1);
  EXPECT_EQ(progress.calls[0].total, 2);
  EXPECT_FLOAT_EQ(progress.calls[0].percent, 50.0f);
  EXPECT_EQ(progress.calls[0].text, "ExportingProgressName");
  EXPECT_EQ(progress.calls[1].current, 2);
  EXPECT_FLOAT_EQ(progress.calls[1].percent, 100.0f);

  // The copies count: each sheet of each copy is told once, of all the copies' sheets.
  progress = {};
  Job copies(doc);
  copies.params.progress = report;
  copies.params.progressData = &progress;
  KSStm stream = KSProcStmWrOpen(Collect, nullptr, &copies.output);
  copies.params.outputStream = stream;
  const std::unique_ptr<print::PrintInterface> iface =
      print::MakePostScriptInterface(copies.settings, copies.params);
  print::SetCopyCount(iface->job(), 2);
  copies.settings.printInterface = iface.get();
  PDDocPrintPages(&copies.params);
  KSStmClose(stream);
  // The second copy prints the pages again, in their order.
  const size_t first = copies.output.find("%%Page: 1 1"), again = copies.output.find("%%Page: 1 3");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(again, std::string::npos);
  ASSERT_EQ(progress.calls.size(), 4u);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(progress.calls[size_t(i)].current, i + 1);
    EXPECT_EQ(progress.calls[size_t(i)].total, 4);
    EXPECT_FLOAT_EQ(progress.calls[size_t(i)].percent, 25.0f * float(i + 1));
  }

  progress = {{}, 1};
  Job stopped(doc);
  stopped.params.progress = report;
  stopped.params.progressData = &progress;
  stopped.params.cancelled = [](PDPrintParams* params) { JobOf(params).cancelled = true; };
  stopped.Run();
  EXPECT_EQ(progress.calls.size(), 1u);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_EQ(stopped.output.find("%%Page: 2"), std::string::npos);
}

// A trap network prints only when the job asks for it, its appearance between the procedures
// that a trapping printer defines; printer marks have a switch of their own.
TEST_F(DocumentTest, ATrapNetworkPrintsBetweenTheTrappingProcedures) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 5 0 R/Annots[4 0 R 7 0 R]>>",
       "<</Type/Annot/Subtype/TrapNet/Rect[0 0 200 200]/F 4/AP<</N 6 0 R>>>>",
       StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", "1 0 0 rg 0 0 7 7 re f"),
       "<</Type/Annot/Subtype/PrinterMark/Rect[0 0 200 200]/F 4/AP<</N 8 0 R>>>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]",
                    "0.25 0.5 0.75 rg 0 0 9 9 re f")}));
  const std::string mark = "0.25 0.5 0.75";
  for (const uint16_t flags : {0, 2, 4, 6}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.annotFlags = flags;
    job.Run();
    EXPECT_EQ(job.output.find("BeginTrapNetwork") != std::string::npos, (flags & 2) != 0) << flags;
    EXPECT_EQ(job.output.find(mark) != std::string::npos, (flags & 4) != 0) << flags;
  }
  const std::string begin = "/BeginTrapNetwork where {/BeginTrapNetwork get exec} if\r\n";
  const std::string end = "/EndTrapNetwork where {/EndTrapNetwork get exec} if\r\n";
  Job plain(doc);
  plain.range = {0, 0, kPDPrintAllPages};
  plain.Run();
  EXPECT_EQ(plain.output.find("BeginTrapNetwork"), std::string::npos);

  Job trapping(doc);
  trapping.range = {0, 0, kPDPrintAllPages};
  trapping.settings.annotFlags = 2;
  trapping.Run();
  const size_t at = trapping.output.find(begin);
  ASSERT_NE(at, std::string::npos);
  const size_t after = trapping.output.find(end, at);
  ASSERT_NE(after, std::string::npos);
  EXPECT_EQ(trapping.output.find(begin, at + 1), std::string::npos);
  // The appearance's red square stands between the two.
  const std::string between = trapping.output.substr(at, after - at);
  EXPECT_NE(between.find(" 7 "), std::string::npos) << between;

  // What plug-ins write when the page's annotations print stands before and after them.
  const Listener before(
      kPDPageWillPrintAnnots,
      [](PDDoc, int32_t, KSStm stm, void*) { Poke(stm, "%BeforeAnnots\n"); }, nullptr);
  const Listener behind(
      kPDPageDidPrintAnnots, [](PDDoc, int32_t, KSStm stm, void*) { Poke(stm, "%AfterAnnots\n"); },
      nullptr);
  Job noted(doc);
  noted.range = {0, 0, kPDPrintAllPages};
  noted.settings.annotFlags = 2;
  noted.Run();
  const std::string& ps = noted.output;
  const size_t opened = ps.find("%BeforeAnnots\n"), closed = ps.find("%AfterAnnots\n");
  ASSERT_NE(opened, std::string::npos);
  ASSERT_NE(closed, std::string::npos);
  EXPECT_LT(ps.find("%%Page: 1 1"), opened);
  EXPECT_LT(opened, ps.find(begin));
  EXPECT_LT(ps.find(end), closed);
  EXPECT_LT(closed, ps.find("%%PageTrailer"));
}

// A printed page calls the document's own drawing procedures as printing, and as printing of form
// fields alone in that mode, whatever the printer's language.
TEST_F(DocumentTest, PrintingTellsTheDocumentsDrawingProceduresWhatItPrints) {
  static std::vector<PDPageDrawFlags> heard;
  const auto record = [](PDPage, VexelPort, const KSFixedRect*, PDPageDrawFlags flags, void*) {
    heard.push_back(flags);
  };
  const struct {
    uint16_t mode;
    PDPageDrawFlags flags;
  } kCases[] = {{kPDPrintDocument, 128},
                {kPDPrintDocumentAndComments, 128},
                {kPDPrintDocumentAndStamps, 128},
                {kPDPrintFormFieldsOnly, 640}};
  // A plain page, and one with transparency, which goes through the flattener.
  for (const std::string& file : {TwoPages(), FlattenedPages("[0 0 200 200]")}) {
    const PDDoc doc = Open(file);
    CustomContentHandler handler{doc, record};
    ASSERT_TRUE(PDPageDrawAddCustomContentHandler(&handler));
    const ScopeExit remove([&] { PDPageDrawRemoveCustomContentHandler(&handler); });
    for (const auto& c : kCases) {
      heard.clear();
      Job job(doc);
      job.range = {0, 0, kPDPrintAllPages};
      job.settings.printWhat = c.mode;
      job.Run();
      EXPECT_EQ(heard, std::vector<PDPageDrawFlags>{c.flags}) << c.mode;
    }
  }
}

// What a print job tells its clients of the annotations it prints, an entry each in order: "w"
// and the annotation's object number when it is announced, then " d" and the status when done.
class PrintedAnnots {
 public:
  std::vector<std::string> heard;

  // What the printing itself told, without the run's look at the pages (status 2).
  std::vector<std::string> Printed() const {
    std::vector<std::string> printed;
    for (const std::string& entry : heard) {
      if (!entry.ends_with(" d2")) printed.push_back(entry);
    }
    return printed;
  }

 private:
  static void Will(CosObj annot, int32_t, void* self) {
    static_cast<PrintedAnnots*>(self)->heard.push_back("w" + std::to_string(CosObjGetID(annot)));
  }
  static void Did(CosObj, int32_t, int32_t status, void* self) {
    std::vector<std::string>& heard = static_cast<PrintedAnnots*>(self)->heard;
    if (heard.empty()) heard.emplace_back();
    heard.back() += " d" + std::to_string(status);
  }
  const Listener will_{kPDPageWillPrintAnnot, &Will, this};
  const Listener did_{kPDPageDidPrintAnnot, &Did, this};
};

// The run's look at the pages first tells plug-ins of each annotation it meets (done with status
// 2), then the printing tells them of each one it prints (status 1).
TEST_F(DocumentTest, ThePrintRunsScanAnnouncesTheAnnotationsThatPrint) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 5 0 R/Annots[4 0 R]>>",
       "<</Type/Annot/Subtype/Square/Rect[10 10 60 60]/F 4/AP<</N 6 0 R>>>>",
       StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f")}));
  const PrintedAnnots annots;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.printWhat = kPDPrintDocumentAndComments;
  job.settings.annotFlags = 1;
  job.Run();
  EXPECT_EQ(annots.heard, (std::vector<std::string>{"w4 d2", "w4 d1"}));
}

// A print job passes over an annotation whose rectangle is all zeros: one of the general kinds is
// reported as not printed, one that prints whenever it has a face is only announced. A rectangle
// of no width elsewhere prints, though nothing of it shows.
TEST_F(DocumentTest, APrintJobReportsAnAnnotationWithNowhereToPrintByItsKind) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
               "/Annots[6 0 R 7 0 R 8 0 R]>>",
               StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
               StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f"),
               "<</Type/Annot/Subtype/Square/Rect[0 0 0 0]/F 4/AP<</N 5 0 R>>>>",
               "<</Type/Annot/Subtype/FreeText/IT/FreeTextTypewriter/Rect[0 0 0 0]/F 4"
               "/AP<</N 5 0 R>>>>",
               "<</Type/Annot/Subtype/Square/Rect[10 10 10 60]/F 4/AP<</N 5 0 R>>>>"}));
  const PrintedAnnots annots;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.printWhat = kPDPrintDocumentAndComments;
  job.Run();
  EXPECT_EQ(annots.Printed(), (std::vector<std::string>{"w6 d0", "w7", "w8 d1"}));
}

// A print job tells its clients only of the annotations it means to print: not of one hidden by
// its layer, a printer's annotation without its switch, a watermark when only form fields print,
// nor a 3D annotation outside the modes that print comments or stamps, or drawn by its live view.
// One that prints whenever it has a face is reported once printed, any other whether or not.
TEST_F(DocumentTest, APrintJobTellsOnlyOfTheAnnotationsItMeansToPrint) {
  const auto annot = [](const std::string& entries) {
    return "<</Type/Annot/Rect[10 10 60 60]/F 4" + entries + ">>";
  };
  const std::string face = "/AP<</N 5 0 R>>";
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[14 0 R]/D<</OFF[14 0 R]>>>>>>",
               "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
               "/Annots[6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R]>>",
               StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
               StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f"),
               annot("/Subtype/Square/OC 14 0 R" + face), annot("/Subtype/TrapNet" + face),
               annot("/Subtype/PrinterMark" + face), annot("/Subtype/Watermark" + face),
               annot("/Subtype/3D" + face), annot("/Subtype/3D"), annot("/Subtype/Widget" + face),
               annot("/Subtype/Square" + face), "<</Type/OCG/Name(Off)>>"}));
  // Every live view draws; the run's look at the pages (status 2) is left out.
  const auto draws = [](CosDict, vexel::Port&, double,
                        FunctionRef<void(CosStream, const vexel::Matrix&, const vexel::Rect&)>) {
    return true;
  };
  draw_3d_view_hook.Connect(draws);
  const ScopeExit reconnect([] { draw_3d_view_hook.Connect(threed::PD3DAnnotDrawViewToPort); });
  const struct {
    uint16_t mode;
    uint16_t switches;
    std::vector<std::string> heard;
  } cases[] = {
      {kPDPrintDocument, 0, {"w9 d1", "w12 d1", "w13 d0"}},
      {kPDPrintDocumentAndComments, 0, {"w9 d1", "w10 d1", "w12 d1", "w13 d1"}},
      {kPDPrintDocumentAndStamps, 0, {"w9 d1", "w10 d1", "w12 d1", "w13 d0"}},
      {kPDPrintFormFieldsOnly, 6, {"w7 d1", "w8 d1", "w12 d1", "w13 d0"}},
      {kPDPrintDocument, 6, {"w9 d1", "w7 d1", "w8 d1", "w12 d1", "w13 d0"}},
  };
  for (const auto& test : cases) {
    const PrintedAnnots annots;
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.printWhat = test.mode;
    job.settings.annotFlags = test.switches;
    job.Run();
    EXPECT_EQ(annots.Printed(), test.heard)
        << "mode " << test.mode << ", switches " << test.switches;
  }
}

// The kinds that print by their face are still left out when their flags say not to print them:
// such a one follows the general rules, so that a client that hears it will print also hears that
// it did not. A trap network that is not to print is passed over without a word.
TEST_F(DocumentTest, APrintJobPassesOverAFaceKindThatIsNotToPrint) {
  const auto annot = [](const std::string& entries) {
    return "<</Type/Annot/Rect[10 10 60 60]/AP<</N 5 0 R>>" + entries + ">>";
  };
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
               "/Annots[6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R]>>",
               StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
               StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f"),
               annot("/Subtype/FreeText/IT/FreeTextTypewriter/F 0"), annot("/Subtype/Screen/F 0"),
               annot("/Subtype/Watermark/F 0"), annot("/Subtype/Watermark/F 6"),
               annot("/Subtype/TrapNet/F 0"), annot("/Subtype/Watermark/F 4")}));
  const PrintedAnnots annots;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.annotFlags = 2;
  job.Run();
  const std::vector<std::string> heard = {"w8 d0", "w9 d0", "w11 d1", "w6 d0", "w7 d0"};
  EXPECT_EQ(annots.Printed(), heard);

  // Form fields alone leave every watermark out, whatever its flags.
  const PrintedAnnots fields_only;
  Job fields(doc);
  fields.range = {0, 0, kPDPrintAllPages};
  fields.settings.annotFlags = 2;
  fields.settings.printWhat = kPDPrintFormFieldsOnly;
  fields.Run();
  EXPECT_EQ(fields_only.Printed(), (std::vector<std::string>{"w6 d0", "w7 d0"}));
}

// With sequence numbers shown, a print job stamps the number on the comments and form fields it
// prints, not on the kinds that print whenever they have a face.
TEST_F(DocumentTest, APrintJobNumbersOnlyTheCommentsItPrints) {
  static PDAnnotHandler handlers[2] = {};
  handlers[0].GetType = [](PDAnnotHandler*) -> KSAtom { return atoms::FreeText; };
  handlers[1].GetType = [](PDAnnotHandler*) -> KSAtom { return atoms::Square; };
  for (PDAnnotHandler& handler : handlers) {
    handler.size = sizeof handler;
    handler.CountsInSequence = [](PDAnnotHandler*, PDAnnot) { return 1u; };
    PDRegisterAnnotHandler(&handler);
  }
  Prefs().annot_sequence_numbers = true;
  const ScopeExit restore([] { Prefs().annot_sequence_numbers = false; });
  const auto print = [&](const std::string& subtype) {
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Annots[6 0 R]>>",
         StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
         StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f"),
         "<</Type/Annot" + subtype + "/Rect[10 10 60 60]/F 4/AP<</N 5 0 R>>>>"}));
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.printWhat = kPDPrintDocumentAndComments;
    job.Run();
    return job.output;
  };
  // The stamp's number is the only text of the page.
  const std::string font = "%%BeginResource: font";
  EXPECT_NE(print("/Subtype/Square").find(font), std::string::npos);
  EXPECT_EQ(print("/Subtype/FreeText/IT/FreeTextTypewriter").find(font), std::string::npos);
}

// An Ink annotation handler whose appearances `appearance` gives, with the listeners that tell it
// whether a page's annotations are printing and count the pages whose printing of them closed.
class InkPrinting {
 public:
  using Appearance = CosObj (*)(PDAnnotHandler*, PDAnnot, void*, uint16_t);
  static inline bool printing = false;
  static inline int closed = 0;

  // `handler` outlives the test: the registry keeps it.
  InkPrinting(PDAnnotHandler& handler, Appearance appearance)
      : before_(
            kPDPageWillPrintAnnots,
            [](PDDoc, int32_t, KSStm stm, void*) { printing = stm != nullptr; }, nullptr),
        after_(
            kPDPageDidPrintAnnots,
            [](PDDoc, int32_t, KSStm stm, void*) {
              if (printing && stm) ++closed;
              printing = false;
            },
            nullptr) {
    printing = false;
    closed = 0;
    handler = {.size = sizeof handler};
    handler.GetType = [](PDAnnotHandler*) -> KSAtom { return atoms::Ink; };
    handler.GetAppearance = appearance;
    PDRegisterAnnotHandler(&handler);
  }

  // A page with a blue square and the Ink annotations `annots`, objects 6 on, whose normal
  // appearance, object 5, is a small red square.
  static std::string Page(const Strings& annots) {
    std::string refs;
    for (size_t i = 0; i < annots.size(); ++i)
      refs += (i ? " " : "") + std::to_string(6 + i) + " 0 R";
    Strings objects = {
        "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Annots[" + refs + "]>>",
        StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
        StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "1 0 0 rg 0 0 7 7 re f")};
    objects.insert(objects.end(), annots.begin(), annots.end());
    return MakePdf(objects);
  }
  static inline const std::string kInk =
      "<</Type/Annot/Subtype/Ink/Rect[10 10 60 60]/F 4/AP<</N 5 0 R>>";

 private:
  const Listener before_, after_;
};

// Appearances that annotation handlers make while a job prints leave an unchanged document
// unchanged; one that was changed stays so.
TEST_F(DocumentTest, PrintingLeavesAnUnchangedDocumentUnchanged) {
  // It makes a change only while the page's annotations print, after the run's look at them.
  static PDAnnotHandler handler;
  const InkPrinting ink(handler, [](PDAnnotHandler*, PDAnnot annot, void*, uint16_t) -> CosObj {
    const CosDict dict = CosValue(annot).AsDict();
    if (InkPrinting::printing)
      dict.PutInt(atoms::Count, dict.FindInt(atoms::Count).value_or(0) + 1);
    return FindAppearance(dict, atoms::N).handle();
  });
  const PDDoc doc = Open(InkPrinting::Page({InkPrinting::kInk + ">>"}));
  const auto print = [&] {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.printWhat = kPDPrintDocumentAndComments;
    job.Run();
    return PDDocGetFlags(doc) & kPDDocNeedsSave;
  };
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(CosValue(PDAnnotGetCosObj(PDPageGetAnnot(SmartPDPage(doc, 0), 0)))
                .AsDict()
                .FindInt(atoms::Count),
            1);
  PDDocSetFlags(doc, kPDDocNeedsSave);
  EXPECT_EQ(print(), kPDDocNeedsSave);
}

// An annotation that fails to print ends the printing of the page's annotations: those after it
// do not print, the printing of the annotations is never announced as done, and the job reports
// the failure.
TEST_F(DocumentTest, AnAnnotationThatFailsEndsThePagesAnnotations) {
  static PDAnnotHandler handler;
  const InkPrinting ink(handler, [](PDAnnotHandler*, PDAnnot annot, void*, uint16_t) -> CosObj {
    const CosDict dict = CosValue(annot).AsDict();
    if (InkPrinting::printing && dict.Has(atoms::Count)) KSRaise(kErrBadParameter);
    return FindAppearance(dict, atoms::N).handle();
  });
  const std::string& kind = InkPrinting::kInk;
  const PDDoc doc = Open(InkPrinting::Page({kind + ">>", kind + "/Count 1>>", kind + ">>"}));
  const PrintedAnnots annots;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.printWhat = kPDPrintDocumentAndComments;
  EXPECT_EQ(job.Print(), kErrBadParameter);
  const std::vector<std::string> heard = {"w6 d1", "w7"};
  EXPECT_EQ(annots.Printed(), heard);
  EXPECT_EQ(InkPrinting::closed, 0);
}

// A page drawn through the flattener keeps the trapping procedures and what plug-ins write while
// its annotations print: both reach the output, in the order they were written, ahead of the
// flattened page.
TEST_F(DocumentTest, AFlattenedPageKeepsTheTrappingProceduresAndPlugInPostScript) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 5 0 R/Annots[4 0 R]"
       "/Resources<</ExtGState<</Half<</ca 0.5>>>>>>>>",
       "<</Type/Annot/Subtype/TrapNet/Rect[0 0 200 200]/F 4/AP<</N 6 0 R>>>>",
       StreamObject("", "/Half gs 0 0 1 rg 10 10 50 50 re f"),
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", "1 0 0 rg 0 0 7 7 re f")}));
  const Listener before(
      kPDPageWillPrintAnnots,
      [](PDDoc, int32_t, KSStm stm, void*) { Poke(stm, "%BeforeAnnots\n"); }, nullptr);
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.annotFlags = 2;
  job.Run();
  const std::string& ps = job.output;
  const size_t flattened = ps.find("%%VRXFlattenerSettings: Flattener used: Transparency:");
  const size_t opened = ps.find("%BeforeAnnots\n");
  const size_t begin = ps.find("/BeginTrapNetwork where {/BeginTrapNetwork get exec} if\r\n");
  const size_t end = ps.find("/EndTrapNetwork where {/EndTrapNetwork get exec} if\r\n");
  ASSERT_NE(flattened, std::string::npos);
  ASSERT_NE(opened, std::string::npos);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(flattened, opened);
  EXPECT_LT(opened, begin);
  EXPECT_LT(begin, end);
  EXPECT_LT(end, ps.find("%%PageTrailer"));
}

// A page is clipped to its size, unless a watermark fixed to the paper might stand beyond it.
TEST_F(DocumentTest, AFixedPrintWatermarkKeepsThePageUnclipped) {
  const auto clips = [&](const std::string& annots) {
    const PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R" + annots + ">>",
         StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
         "<</Type/Annot/Subtype/Watermark/Rect[0 0 20 20]/F 4/FixedPrint<</Type/FixedPrint>>>>"}));
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.Run();
    return job.output.find("re W n") != std::string::npos;
  };
  EXPECT_TRUE(clips(""));
  EXPECT_FALSE(clips("/Annots[5 0 R]"));
}

// The flattener's placement of a page: the paper, or its printable area, only for a watermark
// fixed to the paper on an untiled job with a layout.
TEST_F(DocumentTest, FlattenPlacementFollowsAFixedWatermark) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[5 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>",
       "<</Type/Annot/Subtype/Watermark/Rect[0 0 20 20]/F 4/FixedPrint<</Type/FixedPrint>>>>"}));
  const SmartPDPage marked(doc, 0), plain(doc, 1);
  PDPrintSettings settings;
  print::SetDefaults(settings);
  PDPrintPageLayout layout{};
  layout.paperWidth = 612;
  layout.paperHeight = 792;
  layout.printableWidth = 580;
  layout.printableHeight = 760;
  layout.printableXOffset = 16;
  layout.printableYOffset = 12;
  print::Controller controller;
  controller.settings = &settings;
  controller.drawing_matrix = vexel::Matrix::Translation(10, 20);
  const vexel::Rect box{0, 0, 200, 200};
  print::FlattenPlacement placement;

  EXPECT_FALSE(print::GetFlattenPlacement(placement, marked, nullptr, box));
  EXPECT_FALSE(print::GetFlattenPlacement(placement, plain, &controller, box));
  EXPECT_EQ(placement.matrix, vexel::Matrix{});
  EXPECT_FALSE(placement.given);
  EXPECT_EQ(placement.rect.x1, 200);
  // Without a layout the page keeps its place.
  EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, box));
  EXPECT_TRUE(placement.given);
  EXPECT_EQ(placement.width, 0);
  settings.pageLayout = &layout;
  EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, box));
  EXPECT_EQ(placement.width, 612);
  EXPECT_EQ(placement.height, 792);
  EXPECT_EQ(placement.matrix, vexel::Matrix::Translation(-10, -20));
  settings.shrinkToFit = 1;
  EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, box));
  EXPECT_EQ(placement.width, 580);
  EXPECT_EQ(placement.height, 760);
  EXPECT_EQ(placement.matrix, vexel::Matrix::Translation(6, -8));
  // Tiles and form fields alone leave the paper out; a part of the page asked for keeps it, the
  // page drawn into the part.
  layout.tileRows = layout.tileColumns = 2;
  EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, box));
  EXPECT_EQ(placement.width, 0);
  layout.tileRows = layout.tileColumns = 0;
  KSFixedRect part = Rect(20, 30, 120, 230);
  settings.pageRect = &part;
  const vexel::Rect drawn{20, 30, 120, 230};
  EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, drawn));
  EXPECT_EQ(placement.width, 580);
  EXPECT_TRUE(placement.given);
  EXPECT_EQ(placement.rect.y1, 230);
  EXPECT_FALSE(print::GetFlattenPlacement(placement, plain, &controller, drawn));
  EXPECT_FALSE(placement.given);
  settings.printWhat = kPDPrintFormFieldsOnly;
  EXPECT_FALSE(print::GetFlattenPlacement(placement, marked, &controller, box));
  // A placement the job was given is the flattener's, and leaves the paper out; the answer is
  // still the watermark's. An empty one is no placement.
  settings.printWhat = kPDPrintDocument;
  for (const auto& [given, expected] :
       {std::pair{vexel::Rect{5, 6, 105, 206}, true}, {vexel::Rect{5, 6, 5, 206}, false}}) {
    controller.placement_rect = given;
    EXPECT_TRUE(print::GetFlattenPlacement(placement, marked, &controller, box));
    EXPECT_TRUE(placement.given);
    EXPECT_EQ(placement.rect, expected ? given : box);
    EXPECT_EQ(placement.width, expected ? 0 : 580);
    EXPECT_EQ(placement.matrix == vexel::Matrix{}, expected);
    EXPECT_EQ(print::GetFlattenPlacement(placement, plain, &controller, box), false);
    EXPECT_EQ(placement.given, expected);
  }
}

// Printing needs one of the print permissions, whatever the job's procedures.
TEST_F(DocumentTest, ADocumentThatRefusesPrintingIsNotPrinted) {
  const PDDoc doc = Open(TwoPages());
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintLow);
  Job job(doc);
  EXPECT_RAISES(kErrNotPermitted, job.Run());
  EXPECT_TRUE(job.output.empty());

  ZolfPrintDocParams params{};
  params.size = sizeof params;
  params.emitToPostScript = 1;
  params.settings = &job.settings;
  KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
  params.outputStream = stream;
  EXPECT_RAISES(kErrNotPermitted, ZolfPrintDoc(doc, &params));
  KSStmClose(stream);
  EXPECT_TRUE(job.output.empty());
}

// An export whose bytes the caller's stream cannot take fails, even when the stream still held
// them all when the last page ended.
TEST_F(DocumentTest, AnExportIntoAStreamThatRefusesItsBytesFails) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 200 100]", "0 0 1 rg 0 0 50 40 re f"));
  PDPrintSettings settings;
  print::SetDefaults(settings);
  ZolfPrintDocParams params{};
  params.size = sizeof params;
  params.emitToPostScript = 1;
  params.settings = &settings;
  // A file stream holds a small page back until it is flushed.
  KSPathName path = KSFileSysCreatePathName(nullptr, atoms::Cstring, "/dev/full", nullptr);
  KSFile file = nullptr;
  ASSERT_EQ(KSFileSysOpenFile(nullptr, path, kKSFileWrite, &file), kNoError);
  KSStm stream = KSFileStmWrOpen(file, 0);
  params.outputStream = stream;
  EXPECT_RAISES(kErrCosWrite, ZolfPrintDoc(doc, &params));
  KSStmClose(stream);
  KSFileClose(file);
  KSFileSysReleasePathName(nullptr, path);
}

// A watermark fixed to the paper prints where its FixedPrint dictionary puts it on the paper, also
// on a page that needs no flattening.
TEST_F(DocumentTest, AFixedPrintWatermarkPrintsWhereItsDictionaryPutsIt) {
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Annots[5 0 R]>>",
               StreamObject("", "0 0 1 rg 300 300 50 50 re f"),
               "<</Type/Annot/Subtype/Watermark/Rect[10 70 30 80]/F 4/AP<</N 6 0 R>>"
               "/FixedPrint<</Type/FixedPrint/H 0.5/V 0>>>>",
               StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 20 10]", "0 0 20 10 re f")}));
  PDPrintSettings settings;
  print::SetDefaults(settings);
  PDPrintPageLayout layout{};
  layout.paperWidth = layout.printableWidth = 612;
  layout.paperHeight = layout.printableHeight = 792;
  layout.pageScale = 100;
  layout.tileScale = 1;
  settings.pageLayout = &layout;
  const std::string ps = PrintToString(doc, &settings);
  // Half the paper's width across, on its bottom edge, and not at the annotation's Rect.
  EXPECT_EQ(ps.find("10 70 m 30 70 l"), std::string::npos);
  EXPECT_NE(ps.find("306 0 m 326 0 l"), std::string::npos);
}

// A negative dash phase is only a warning to a print job; a later page's error still fails it.
TEST_F(DocumentTest, ADashWarningDoesNotHideALaterErrorOfThePrint) {
  const auto two_pages = [](const char* first, const char* second) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                    "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 72 72]>>",
                    "<</Type/Page/Parent 2 0 R/Contents 5 0 R>>",
                    "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>", StreamObject("", first),
                    StreamObject("", second)});
  };
  const char* dashed = "[3 3] -2 d 0 0 72 72 re S";
  const char* absent = "/Absent Do";
  for (const auto& [first, second, raised] :
       {std::tuple{dashed, absent, kErrXObjectNotFound},
        std::tuple{absent, dashed, kErrXObjectNotFound}, std::tuple{dashed, dashed, kNoError},
        std::tuple{"", absent, kErrXObjectNotFound}}) {
    const PDDoc doc = Open(two_pages(first, second));
    PDPrintSettings settings;
    print::SetDefaults(settings);
    EXPECT_EQ(Try([&] { PrintToString(doc, &settings); }), raised) << first << " | " << second;
  }
}

TEST_F(DocumentTest, EpsPrintsTheFirstPageOfTheFirstRangeAndClampsIt) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.range = {1, 1, kPDPrintAllPages};
  job.settings.outputMode = kPDOutputEPS;
  std::string out = PrintToString(doc, &job.settings);
  EXPECT_EQ(out.rfind(WithStandardNames("{eps}"), 0), 0u);
  EXPECT_NE(out.find("%%BoundingBox: 0 0 100 400"), std::string::npos);

  job.range = {7, 9, kPDPrintAllPages};  // beyond the document: its first page
  out = PrintToString(doc, &job.settings);
  EXPECT_EQ(job.range.firstPage, 0);
  EXPECT_EQ(job.range.lastPage, 0);
  EXPECT_NE(out.find("%%BoundingBox: 0 0 200 300"), std::string::npos);
}

// Encapsulated output names the fonts that the document has drawn with a substitute, which are
// the printer's to supply; a PostScript job names none.
TEST_F(DocumentTest, EpsJobsNameTheFontsDrawnWithASubstitute) {
  const PDDoc doc = Open(OnePagePdf(
      "/MediaBox[0 0 200 200]/Resources<</Font<</F1 5 0 R>>>>",
      "BT /F1 20 Tf 20 150 Td (Hello) Tj ET",
      {"<</Type/Font/Subtype/TrueType/BaseFont/Zqxwv-Bold/FirstChar 72/LastChar 72/Widths[600]"
       "/FontDescriptor 6 0 R/Encoding/WinAnsiEncoding>>",
       "<</Type/FontDescriptor/FontName/Zqxwv-Bold/Flags 32/FontBBox[0 -200 1000 900]"
       "/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700/StemV 80>>"}));
  const auto font_options = [&](uint16_t mode) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.outputMode = mode;
    Ref<vexel::ValueDict> font;
    RaiseIfError(job.Print([&] {
      const std::unique_ptr<print::PrintInterface> iface =
          print::MakePostScriptInterface(job.settings, job.params);
      font = Ref<vexel::ValueDict>(vexel::PrintGetDict(iface->job(), "Font"));
    }));
    return font;
  };
  // The first job draws the page, with a substitute for the font.
  Ref<vexel::ValueDict> font = font_options(kPDOutputPostScript);
  EXPECT_EQ(vexel::PrintGetArray(*font, "DoNotDownload", true), nullptr);
  // A PostScript interface has no resident fonts to take part.
  EXPECT_EQ(vexel::PrintGetString(*font, "IncludePrinterResident", true), std::nullopt);
  font = font_options(kPDOutputEPS);
  const vexel::ValueArray* skipped = vexel::PrintGetArray(*font, "DoNotDownload", true);
  ASSERT_NE(skipped, nullptr);
  ASSERT_EQ(skipped->items.size(), 1u);
  EXPECT_EQ(std::get<String>(skipped->items[0]), "Zqxwv-Bold");
}

// A PPD file's features that the caller chose stand in the setup, with the file's code.
TEST_F(DocumentTest, ChosenPrinterFeaturesStandInTheSetup) {
  const PDDoc doc = Open(TwoPages());
  const std::string ppd = folder_.path() + "/printer.ppd";
  WriteFile(
      ppd, WithStandardNames(
               "{ppd}: \"4.3\"\n*OpenUI *InputSlot: PickOne\n"
               "*InputSlot Lower: \"<</MediaPosition 1>> setpagedevice\"\n*CloseUI: *InputSlot\n"));
  const std::string output = PrintWithInputSlot(doc, ppd, KSTextFromEncoded("Lower", 0));
  const size_t feature = output.find("%%BeginFeature: *InputSlot Lower");
  ASSERT_NE(feature, std::string::npos);
  EXPECT_LT(output.find("%%BeginSetup"), feature);
  EXPECT_NE(output.find("<</MediaPosition 1>> setpagedevice", feature), std::string::npos);
}

// A host lays the features record out as nine pointers, the first of which is not read: each of
// the other eight names its feature's option, in the order of the record.
TEST_F(DocumentTest, EveryChosenPrinterFeatureStandsInTheSetup) {
  const PDDoc doc = Open(TwoPages());
  const std::string ppd = folder_.path() + "/printer.ppd";
  WriteFile(ppd, WithStandardNames("{ppd}: \"4.3\"\n"));
  const char* const kKeywords[] = {"InputSlot",         "OutputBin", "Duplex",
                                   "StapleLocation",    "StapleX",   "StapleY",
                                   "StapleOrientation", "StapleWhen"};
  KSText fields[9];
  fields[0] = KSTextFromEncoded("Unread", 0);
  for (int i = 1; i < 9; ++i)
    fields[i] = KSTextFromEncoded(("Choice" + std::to_string(i)).c_str(), 0);
  Job job(doc);
  ZolfPrintDocParams params{};
  params.size = sizeof params;
  params.emitToPostScript = 1;
  params.settings = &job.settings;
  params.ppdFeatures = reinterpret_cast<PDPrintPPDFeatures*>(fields);
  params.ppdFile = KSTextFromEncoded(ppd.c_str(), 0);
  KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
  params.outputStream = stream;
  ZolfPrintDoc(doc, &params);
  KSStmClose(stream);
  for (KSText text : fields) KSTextDestroy(text);
  KSTextDestroy(params.ppdFile);
  const std::string& output = job.output;
  size_t at = output.find("%%BeginSetup");
  for (int i = 0; i < 8; ++i) {
    const std::string feature =
        std::string("%%BeginFeature: *") + kKeywords[i] + " Choice" + std::to_string(i + 1) + "\n";
    const size_t found = output.find(feature);
    EXPECT_NE(found, std::string::npos) << feature;
    EXPECT_GT(found, at) << feature;
    at = found;
  }
  EXPECT_EQ(output.find("Unread"), std::string::npos);
}

// The media that an export offers are those its printer description file lists, asked once.
TEST_F(DocumentTest, TheMediaListComesFromThePrinterDescriptionFile) {
  const std::string ppd = folder_.path() + "/media.ppd";
  WriteFile(ppd, WithStandardNames("{ppd}: \"4.3\"\n*PaperDimension Letter/Letter: \"612 792\"\n"
                                   "*PaperDimension A4/A4: \"595 842\"\n"));
  print::PrintInterface iface(true, true, u"", u"");
  iface.SetPrinterDescriptionFile(ppd);
  const vexel::ValueArray& media = iface.GetMediaList();
  ASSERT_EQ(media.items.size(), 2u);
  const auto& letter = *std::get<Ref<const vexel::ValueDict>>(media.items[0]);
  EXPECT_EQ(vexel::PrintGetNumber(letter, "Width"), 612);
  EXPECT_EQ(vexel::PrintGetNumber(letter, "Height"), 792);
  EXPECT_EQ(&iface.GetMediaList(), &media);
  EXPECT_FALSE(iface.DriverSupportsCollation());
}

// A printer's record answers a job that names no description file: the media are the file's that
// the record names, the record's own paper when it names none, and a record that does not say
// raises.
TEST_F(DocumentTest, APrintersRecordNamesItsDescriptionFile) {
  const std::string ppd = folder_.path() + "/printer.ppd";
  WriteFile(ppd, WithStandardNames("{ppd}: \"4.3\"\n*PaperDimension Letter/Letter: \"612 792\"\n"
                                   "*PaperDimension A4/A4: \"595 842\"\n"));
  class Record final : public vexel::PrintRecord {
   public:
    explicit Record(std::optional<std::string> file) : file_(std::move(file)) {}
    std::unique_ptr<vexel::DevicePrintJob> StartJob(int32_t) const override { return nullptr; }
    Ref<vexel::ValueDict> Dict() const override {
      Ref<vexel::ValueDict> media = vexel::NewPrintDict();
      vexel::PrintPutDict(*media, "PaperRect", vexel::NewPrintRect({0, 0, 300, 400}));
      Ref<vexel::ValueDict> dict = vexel::NewPrintDict();
      vexel::PrintPutDict(*dict, "Media", std::move(media));
      if (file_) {
        Ref<vexel::ValueDict> postscript = vexel::NewPrintDict();
        vexel::PrintPutString(*postscript, "PrinterDescriptionFile", *file_);
        vexel::PrintPutDict(*dict, "PostScript", std::move(postscript));
      }
      return dict;
    }
    bool DriverCollates() const override { return true; }

   private:
    std::optional<std::string> file_;
  };
  const auto widths = [](print::PrintInterface& iface) {
    std::vector<double> found;
    for (const vexel::Value& item : iface.GetMediaList().items)
      found.push_back(
          *vexel::PrintGetNumber(*std::get<Ref<const vexel::ValueDict>>(item), "Width"));
    return found;
  };
  print::PrintInterface named(false, false, u"", u"");
  named.print_record = MakeRef<Record>(ppd);
  EXPECT_EQ(widths(named), (std::vector<double>{612, 595}));
  EXPECT_TRUE(named.HasPrinterDescriptionFile());
  EXPECT_TRUE(named.DriverSupportsCollation());

  print::PrintInterface none(false, false, u"", u"");
  none.print_record = MakeRef<Record>("");
  EXPECT_EQ(widths(none), (std::vector<double>{300}));
  EXPECT_FALSE(none.HasPrinterDescriptionFile());

  print::PrintInterface silent(false, false, u"", u"");
  silent.print_record = MakeRef<Record>(std::nullopt);
  EXPECT_EQ(Try([&] { silent.GetFeatureAvailDict(); }),
            vexel::PrintValueErrorCode(vexel::PrintValueError::kDictGet));
}

// The file is text of the host's code page: an option keyword beyond ASCII is found in it by its
// bytes in that code page.
TEST_F(DocumentTest, ChosenPrinterFeaturesAreFoundInTheHostsCodePage) {
  const PDDoc doc = Open(TwoPages());
  const std::string ppd = folder_.path() + "/printer.ppd";
  WriteFile(ppd, WithStandardNames("{ppd}: \"4.3\"\n*OpenUI *InputSlot: PickOne\n"
                                   "*InputSlot Tiroir\xE9: \"<</MediaPosition 2>> setpagedevice\"\n"
                                   "*CloseUI: *InputSlot\n"));
  const std::string output =
      PrintWithInputSlot(doc, ppd, KSTextFromUnicode("Tiroir\xC3\xA9", kKSUTF8));
  const size_t feature = output.find("%%BeginFeature: *InputSlot Tiroir?");
  ASSERT_NE(feature, std::string::npos);
  EXPECT_NE(output.find("<</MediaPosition 2>> setpagedevice", feature), std::string::npos);
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t Le16(const std::string& s, size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

TEST_F(DocumentTest, EpsPreviewCarriesThePageAsAPaletteImageAndAMask) {
  const PDDoc doc = Open(TwoPages());
  PDPrintSettings settings;
  print::SetDefaults(settings);
  settings.outputMode = kPDOutputEPSPreview;
  const std::string out = PrintToString(doc, &settings);
  ASSERT_GT(out.size(), 32u);
  EXPECT_EQ(out.substr(0, 4), "\xC5\xD0\xD3\xC6");
  EXPECT_EQ(Le32(out, 4), 32u);
  const uint32_t ps_length = Le32(out, 8), tiff_at = Le32(out, 20), tiff_length = Le32(out, 24);
  EXPECT_EQ(Le32(out, 12), 0u);
  EXPECT_EQ(Le16(out, 28), 0xFFFF);
  EXPECT_EQ(out.substr(32, 23), WithStandardNames("{eps}"));
  EXPECT_EQ(tiff_at, 32 + ps_length);
  ASSERT_EQ(out.size(), size_t{tiff_at} + tiff_length);
  const std::string tiff = out.substr(tiff_at);
  EXPECT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
  const uint32_t first = Le32(tiff, 4);
  ASSERT_EQ(Le16(tiff, first), 9);
  auto field = [&](uint32_t dir, int i) { return Le32(tiff, dir + 2 + 12 * i + 8); };
  EXPECT_EQ(field(first, 1), 200u);  // width
  EXPECT_EQ(field(first, 2), 300u);  // height
  EXPECT_EQ(field(first, 5), 3u);    // palette
  const uint32_t rows = field(first, 6);
  // The blue square at (10, 10) of the 300-point page is blue in the last rows, white elsewhere.
  const auto pixel = [&](int x, int y) { return static_cast<uint8_t>(tiff[rows + y * 200 + x]); };
  EXPECT_EQ(pixel(30, 300 - 30), 5);  // 0, 0, 255 in the cube
  EXPECT_EQ(pixel(150, 20), 215);     // white
  const uint32_t second = Le32(tiff, first + 2 + 12 * 9);
  ASSERT_EQ(Le16(tiff, second), 8);
  EXPECT_EQ(field(second, 0), 4u);  // a mask
  EXPECT_EQ(field(second, 3), 1u);  // of one bit
  const uint32_t mask = field(second, 6);
  EXPECT_EQ(static_cast<uint8_t>(tiff[mask + (300 - 30) * 25 + 30 / 8]) & (0x80 >> (30 % 8)),
            0x80 >> (30 % 8));
  EXPECT_EQ(static_cast<uint8_t>(tiff[mask + 20 * 25 + 150 / 8]), 0);
}

// The preview is smoothed as the host's preference asks: a half-point line is gray, not black.
TEST_F(DocumentTest, EpsPreviewIsSmoothedByThePreference) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 200 100]", "0 g 100.25 0 0.5 100 re f"));
  const int16_t kept = PDPrefGetAntialiasLevel();
  for (const int16_t level : {0, 0x13}) {
    PDPrefSetAntialiasLevel(level);
    PDPrintSettings settings;
    print::SetDefaults(settings);
    settings.outputMode = kPDOutputEPSPreview;
    const std::string out = PrintToString(doc, &settings);
    ASSERT_GT(out.size(), 32u);
    const std::string tiff = out.substr(Le32(out, 20));
    const uint32_t first = Le32(tiff, 4);
    const uint32_t rows = Le32(tiff, first + 2 + 12 * 6 + 8);
    const auto pixel = static_cast<uint8_t>(tiff[rows + 50 * 200 + 100]);
    EXPECT_EQ(pixel == 0, level == 0) << level;  // 0 is black in the cube
    EXPECT_NE(pixel, 215);                       // and 215 white
  }
  PDPrefSetAntialiasLevel(kept);
}

// A preview job cancelled after its first page has begun still ends in a whole EPS file: what the
// session held of the page reaches the PostScript before the preview is made of it.
TEST_F(DocumentTest, ACancelledPreviewJobEndsInAnEpsFile) {
  const PDDoc doc = Open(TwoPages());
  for (const uint16_t mode : {kPDOutputEPSPreview, kPDOutputEPSPreview2}) {
    PDPrintSettings settings;
    print::SetDefaults(settings);
    settings.outputMode = mode;
    int calls = 0;
    std::string out;
    ZolfPrintDocParams params{};
    params.size = sizeof params;
    params.emitToPostScript = 1;
    params.settings = &settings;
    params.cancelProc = [](PDDoc, void* data, void*) -> KSBool {
      return ++*static_cast<int*>(data) > 1;
    };
    params.cancelData = &calls;
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &out);
    params.outputStream = stream;
    EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &params); }), 0) << mode;
    KSStmClose(stream);
    EXPECT_EQ(calls, 2) << mode;
    ASSERT_GT(out.size(), 32u) << mode;
    EXPECT_EQ(out.substr(0, 4), "\xC5\xD0\xD3\xC6") << mode;
    EXPECT_EQ(out.substr(32, 23), WithStandardNames("{eps}")) << mode;
    EXPECT_EQ(out.size(), size_t{Le32(out, 20)} + Le32(out, 24)) << mode;
  }
}

TEST_F(DocumentTest, MarksStandAroundTheTrimAndBleedBoxes) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/CropBox[10 10 90 90]"
                    "/BleedBox[10 10 90 90]/TrimBox[10 10 90 90]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 200]/BleedBox[5 5 95 195]"
                    "/TrimBox[10 10 90 190]>>"}));
  Ref<vexel::ValueDict> plain = vexel::NewPrintDict();
  EXPECT_EQ(print::MarkRects(*plain, SmartPDPage(doc, 0), false, true), 1);
  EXPECT_EQ(*vexel::PrintGetNumber(*vexel::PrintGetDict(*plain, "PageMarkOffsetRect"), "Left"), 9);
  EXPECT_EQ(*vexel::PrintGetNumber(*vexel::PrintGetDict(*plain, "BleedOffsetRect"), "Top"), 0);
  EXPECT_EQ(*vexel::PrintGetString(*plain, "PageLabel"), "1");
  EXPECT_FALSE(vexel::PrintGetDict(*plain, "PageRect", true));

  Ref<vexel::ValueDict> bled = vexel::NewPrintDict();
  EXPECT_EQ(print::MarkRects(*bled, SmartPDPage(doc, 1), false, true), 0);
  const vexel::Rect trim = vexel::PrintGetRect(*bled, "PageRect");
  EXPECT_EQ(trim.x0, 10);
  EXPECT_EQ(trim.x1, 90);
  EXPECT_EQ(trim.y0, 10);  // mirrored within the media box
  EXPECT_EQ(trim.y1, 190);
  const vexel::ValueDict& offsets = *vexel::PrintGetDict(*bled, "BleedOffsetRect");
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Left"), 5);
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Bottom"), 5);
}

// A page that names a trim box and no bleed box bleeds to its crop box.
TEST_F(DocumentTest, MarksTakeTheCropBoxForAMissingBleedBox) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 200]/CropBox[2 4 98 196]"
                    "/TrimBox[10 20 90 190]>>"}));
  Ref<vexel::ValueDict> marked = vexel::NewPrintDict();
  EXPECT_EQ(print::MarkRects(*marked, SmartPDPage(doc, 0), false, true), 0);
  const vexel::ValueDict& offsets = *vexel::PrintGetDict(*marked, "BleedOffsetRect");
  // Top and Bottom count in mark coordinates, mirrored within the media box.
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Left"), 8);
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Right"), 8);
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Top"), 6);
  EXPECT_EQ(*vexel::PrintGetNumber(offsets, "Bottom"), 16);
}

TEST_F(DocumentTest, BleedOffsetsAreTheBleedBoxBeyondTheTrimBox) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 200]/BleedBox[5 5 95 195]"
                    "/TrimBox[10 20 90 190]/UserUnit 2>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 200]/BleedBox[5 5 95 195]>>"}));
  const auto side = [](const vexel::ValueDict& sheet, const char* key) {
    return *vexel::PrintGetNumber(*vexel::PrintGetDict(sheet, "BleedOffsetRect"), key);
  };
  // The boxes count in user units, once.
  Ref<vexel::ValueDict> marked = vexel::NewPrintDict();
  print::MarkRects(*marked, SmartPDPage(doc, 0), false, true);
  EXPECT_EQ(side(*marked, "Left"), 10);
  EXPECT_EQ(side(*marked, "Bottom"), 30);

  // On the sheet, where the page stands in points.
  const auto placed = [&](int32_t n) {
    return print::GeometryOf(SmartPDPage(doc, n)).page_to_sheet;
  };
  Ref<vexel::ValueDict> sheet = vexel::CreateDefaultPrintPageParams();
  print::SetBleedOffsets(*sheet, false, SmartPDPage(doc, 0), placed(0));
  EXPECT_EQ(side(*sheet, "Left"), 10);
  EXPECT_EQ(side(*sheet, "Right"), 10);
  EXPECT_EQ(side(*sheet, "Top"), 10);
  EXPECT_EQ(side(*sheet, "Bottom"), 30);
  // Without a trim box of its own a page has no bleed to mark; a tile keeps what it has.
  print::SetBleedOffsets(*sheet, false, SmartPDPage(doc, 1), placed(1));
  EXPECT_EQ(side(*sheet, "Left"), 0);
  EXPECT_EQ(side(*sheet, "Bottom"), 0);
  print::SetBleedOffsets(*sheet, true, SmartPDPage(doc, 0), placed(0));
  EXPECT_EQ(side(*sheet, "Left"), 0);
}

// The dashed bleed marks stand at the corners of the bleed box as the page stands on its sheet,
// whichever way the page turns, also when the bleed reaches further on some sides than others.
TEST_F(DocumentTest, BleedMarksStandAtTheBleedBoxOfATurnedPage) {
  struct Case {
    int rotate;
    vexel::Rect bleed;  // on the sheet, y up, inside the marks' margin of 36
  };
  // The crop box is 572 by 752; the bleed reaches 14 left, 4 down, 12 right and 22 up of the trim.
  const Case kCases[] = {{0, {56, 66, 586, 776}},
                         {90, {66, 58, 776, 588}},
                         {180, {58, 48, 588, 758}},
                         {270, {48, 56, 758, 586}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rotate);
    const PDDoc doc =
        Open(OnePagePdf("/MediaBox[0 0 612 792]/CropBox[20 20 592 772]"
                        "/BleedBox[40 50 570 760]/TrimBox[54 54 558 738]/Rotate " +
                            std::to_string(c.rotate),
                        "0 g 100 100 50 50 re f"));
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.marks = kPDMarkCrop | kPDMarkBleed;
    job.Run();
    // Eight strokes, two at each corner: the first leaves the bottom left corner along its bottom
    // side, the second along its left side; then bottom right, top left, top right.
    const size_t dashed = job.output.find("[2 1] 0 setdash\n");
    ASSERT_NE(dashed, std::string::npos);
    double at[8][2];
    const char* text = job.output.c_str() + dashed + 16;
    for (auto& stroke : at) {
      int used = 0;
      double x1, y1;
      ASSERT_EQ(std::sscanf(text, "%lf %lf moveto %lf %lf lineto stroke\n%n", &stroke[0],
                            &stroke[1], &x1, &y1, &used),
                4)
          << text;
      text += used;
    }
    EXPECT_EQ(at[1][0], c.bleed.x0);
    EXPECT_EQ(at[0][1], c.bleed.y0);
    EXPECT_EQ(at[3][0], c.bleed.x1);
    EXPECT_EQ(at[4][1], c.bleed.y1);
  }
}

TEST(PrintOptions, CountsRangePagesAndSaturatesNumbers) {
  const PDPrintPageRange ranges[] = {
      {0, 4, kPDPrintAllPages}, {1, 5, kPDPrintOddIndices}, {0, 4, kPDPrintEvenIndices}};
  EXPECT_EQ(print::CountRangePages(ranges), 5 + 3 + 3);
  // Each range counts the pages that the page list walks, also a reversed one.
  const PDPrintPageRange kEach[] = {{2, 6, kPDPrintEvenIndices}, {2, 6, kPDPrintOddIndices},
                                    {6, 2, kPDPrintAllPages},    {3, 3, kPDPrintEvenIndices},
                                    {6, 2, kPDPrintEvenIndices}, {6, 2, kPDPrintOddIndices},
                                    {7, 3, kPDPrintOddIndices},  {7, 2, kPDPrintEvenIndices}};
  for (const PDPrintPageRange& range : kEach) {
    SCOPED_TRACE(testing::Message()
                 << range.firstPage << " " << range.lastPage << " " << range.kind);
    const print::PageList list = print::PageList::FromRanges({&range, 1}, 1, false);
    EXPECT_EQ(print::CountRangePages({&range, 1}), list.Valid() ? list.page_count() : 0);
  }
  EXPECT_EQ(print::NumberToInt32(3.9), 3);
  EXPECT_EQ(print::NumberToInt32(1e12), INT32_MAX);
  EXPECT_EQ(print::NumberToInt32(-1e12), INT32_MIN);
}

std::string SharedResources() {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]/MediaBox[0 0 10 10]>>",
                  "<</Type/Page/Parent 2 0 R/Resources<</ColorSpace<</C 6 0 R>>/XObject<</F 7 0 R>>"
                  "/Pattern<</P 8 0 R>>>>>>",
                  "<</Type/Page/Parent 2 0 R>>",
                  "<</Type/Page/Parent 2 0 R/Resources<</ColorSpace<</C 6 0 R>>/XObject<</F 7 0 R>>"
                  "/Pattern<</P 8 0 R>>>>>>",
                  "[/ICCBased 9 0 R]", StreamObject("/Subtype/Form/BBox[0 0 1 1]", ""),
                  "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB"
                  "/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>",
                  StreamObject("/N 3", ""),
                  StreamObject("/Subtype/Form/BBox[0 0 1 1]"
                               "/Resources<</Pattern<</Q 11 0 R>>>>",
                               ""),
                  "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                  "/Resources<</Pattern<</Q 11 0 R>>>>/Length 0>>"});
}

TEST_F(DocumentTest, ResourceTreeKeepsFirstAndLastUse) {
  const PDDoc doc = Open(SharedResources());
  print::ResourceTree tree(kVisitAnnots);
  for (int32_t i = 0; i < 3; ++i) tree.AddPage(SmartPDPage(doc, i));
  const CosObj space = CosDict(PDDocGetPageObjByNum(doc, 0))
                           .FindDict(atoms::Resources)
                           .FindDict(atoms::ColorSpace)
                           .Get(KSAtomFromString("C"))
                           .handle();
  const print::ResNode* node = tree.Find(space, print::ResKind::kColorSpace);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->first_page, 0);
  EXPECT_EQ(node->last_page, 2);
  EXPECT_FALSE(node->page_local);
  EXPECT_GE(node->uses, 2u);
  // A form met again adds nothing; a pattern gains the later page.
  int forms = 0, patterns = 0;
  tree.EnumType(atoms::XObject, [&](print::ResNode& n) {
    EXPECT_EQ(n.last_page, 0);
    return ++forms, true;
  });
  tree.EnumType(atoms::Pattern, [&](print::ResNode& n) {
    EXPECT_EQ(n.last_page, 2);
    EXPECT_FALSE(n.KeepInline(3));
    return ++patterns, true;
  });
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(patterns, 1);
  // A page whose annotations come before the page itself is needed from that page on.
  const SmartPDPage third(doc, 2);
  CosDict(PDPageGetCosObj(third)).Put(atoms::Annots, CosNewArray(PDDocGetCosDoc(doc), false, 0));
  print::ResourceTree annotated(kVisitAnnots);
  annotated.AddPage(SmartPDPage(doc, 0));
  annotated.AddPageAnnots(third);
  const print::ResNode* page = annotated.Find(PDPageGetCosObj(third), print::ResKind::kPage);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->first_page, 2);
  int walked = 0;
  EXPECT_TRUE(tree.EnumAll([&](print::ResNode&) { return ++walked, true; }));
  int again = 0;
  EXPECT_TRUE(tree.EnumAll([&](print::ResNode&) { return ++again, true; }));
  EXPECT_EQ(walked, again);
  EXPECT_FALSE(tree.EnumAll([](print::ResNode&) { return false; }));
}

TEST_F(DocumentTest, AResourceThatUsesItselfIsAnError) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 9 9]>>",
       "<</Type/Page/Parent 2 0 R/Resources<</Pattern<</Q 4 0 R>>>>>>",
       "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
       "/Resources<</Pattern<</Q 4 0 R>>>>/Length 0>>"}));
  print::ResourceTree tree(kVisitAnnots);
  EXPECT_RAISES(kErrInternalClass0, tree.AddPage(SmartPDPage(doc, 0)));
  // The host hears the same code.
  const CosObjEnumProc each = [](CosObj, CosObj, void*) -> KSBool { return true; };
  EXPECT_RAISES(kErrInternalClass0, PDDocEnumResources(doc, 0, 0, KSAtomNull, each, nullptr));
}

// Each handler notes its number; the one whose number the job names prints the job.
struct HandlerCalls {
  std::string seen;
  char printer = 0;
};

template <char kNumber>
KSBool NoteHandler(PDDoc, PDPrintProcInfo*, PDPrintSettings*, void* client_data) {
  auto* calls = static_cast<HandlerCalls*>(client_data);
  calls->seen.push_back(kNumber);
  return calls->printer == kNumber;
}

TEST(ExtPrint, CallsTheHandlersInTheirOrderUpToTheOneThatPrints) {
  using AddHandler = void (*)(ExtPrintHandlerProc, void*);
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("ExtPrint"), 0x60000);
  ASSERT_TRUE(table);
  const auto add = reinterpret_cast<AddHandler>(table[1]);
  // The list lives for the process, and so must what its handlers are given.
  static HandlerCalls calls;
  add(NoteHandler<'1'>, &calls);
  add(nullptr, &calls);  // ignored
  add(NoteHandler<'2'>, &calls);
  add(NoteHandler<'3'>, &calls);
  calls.printer = '2';
  EXPECT_TRUE(print::RunExtPrintHandlers(nullptr, nullptr, nullptr));
  EXPECT_EQ(calls.seen, "12");
  calls.seen.clear();
  calls.printer = 0;
  EXPECT_FALSE(print::RunExtPrintHandlers(nullptr, nullptr, nullptr));
  EXPECT_EQ(calls.seen, "123");
}

TEST(Trapping, StylesAndZonesAsTheSessionReadsThem) {
  Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
  print::SetTrappingType(*job, 4);
  print::TrapStyle style;
  style.name = KSAtomFromString("Fine");
  style.join_style = 5;
  style.end_style = 3;
  style.step_limit = 25;
  style.trap_color_scaling = 25;
  style.image_to_image = 1;
  print::AddTrapStyle(*job, style);
  style.join_style = 1;
  style.image_trap_placement = 3;
  print::AddTrapStyle(*job, style);
  vexel::ValueDict& trapping =
      *vexel::PrintGetDict(*vexel::PrintGetDict(*job, "PostScript"), "Trapping");
  EXPECT_EQ(vexel::PrintGetString(trapping, "Type"), "InRIP");
  const vexel::ValueArray& styles = *vexel::PrintGetArray(trapping, "StyleList");
  ASSERT_EQ(styles.items.size(), 2u);
  const auto& first = *std::get<Ref<const vexel::ValueDict>>(styles.items[0]);
  const auto& second = *std::get<Ref<const vexel::ValueDict>>(styles.items[1]);
  EXPECT_EQ(vexel::PrintGetString(first, "Name"), "Fine");
  EXPECT_FALSE(vexel::PrintGetString(first, "TrapJoinStyle", true));
  EXPECT_EQ(vexel::PrintGetString(first, "TrapEndStyle"), "Overlap");
  EXPECT_EQ(vexel::PrintGetString(first, "ImageTrapPlacement"), "Center");
  EXPECT_EQ(*vexel::PrintGetNumber(first, "StepLimit"), double(0.25f));
  EXPECT_EQ(*vexel::PrintGetNumber(first, "TrapColorScaling"), 0.25);
  EXPECT_TRUE(vexel::PrintGetSwitch(first, "ImageToImageTrapping"));
  EXPECT_FALSE(vexel::PrintGetSwitch(first, "ImagemaskTrapping"));
  EXPECT_EQ(vexel::PrintGetString(second, "TrapJoinStyle"), "Round");
  EXPECT_EQ(vexel::PrintGetString(second, "ImageTrapPlacement"), "Spread");
  // A new type starts the styles afresh.
  print::SetTrappingType(*job, 0);
  vexel::ValueDict& fresh =
      *vexel::PrintGetDict(*vexel::PrintGetDict(*job, "PostScript"), "Trapping");
  EXPECT_FALSE(vexel::PrintGetString(fresh, "Type", true));
  EXPECT_FALSE(vexel::PrintGetArray(fresh, "StyleList", true));
}

const vexel::ValueArray& InkList(vexel::ValueDict& job) {
  return *vexel::PrintGetArray(*vexel::PrintGetDict(job, "Color"), "InkList");
}
const vexel::ValueDict& InkAt(vexel::ValueDict& job, size_t i) {
  return *std::get<Ref<const vexel::ValueDict>>(InkList(job).items.at(i));
}

// Composite inks update the process entries and add spots; separations add every named spot
// plate, screens below 0 taking their defaults.
TEST(SpotInks, CompositeInksAndSeparationPlatesFillTheInkList) {
  Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
  const auto ink = [](const char* name, uint8_t emit, float density, uint8_t trap) {
    PDPageInkRec r{};
    r.size = sizeof r;
    r.colorantName = KSAtomFromString(name);
    r.emitState = emit;
    r.frequency = 120;
    r.angle = 15;
    r.inkType = trap;
    r.order = 7;
    r.neutralDensity = density;
    return r;
  };
  const PDPageInkRec inks[] = {ink("Cyan", 1, 0, 2), ink("Cyan", 0, 12, 1), ink("Gold", 1, 1, 0),
                               ink("Teal", 2, 0.5f, 3), ink("Black", 0, 1, 0)};
  print::SetCompositeInks(*job, inks, true, false);
  const vexel::ValueDict& color = *vexel::PrintGetDict(*job, "Color");
  EXPECT_EQ(vexel::PrintGetString(color, "SeparationMode"), "Composite");
  EXPECT_EQ(vexel::PrintGetNumber(color, "SpotsToProcess"), 1);
  // The four process inks head the list; Teal joins them, Gold is left out.
  ASSERT_EQ(InkList(*job).items.size(), 5u);
  EXPECT_EQ(vexel::PrintGetString(InkAt(*job, 0), "Type"), "Cyan");
  EXPECT_EQ(vexel::PrintGetNumber(InkAt(*job, 0), "NeutralDensity"), 10.0);
  EXPECT_EQ(vexel::PrintGetString(*vexel::PrintGetDict(InkAt(*job, 0), "Trapping"), "Type"),
            "Transparent");
  EXPECT_EQ(vexel::PrintGetNumber(*vexel::PrintGetDict(InkAt(*job, 0), "Halftoning"), "Angle"),
            15.0);
  EXPECT_EQ(vexel::PrintGetString(InkAt(*job, 3), "Type"), "Black");
  EXPECT_EQ(vexel::PrintGetNumber(InkAt(*job, 3), "NeutralDensity"), 1.0);
  EXPECT_FALSE(vexel::PrintGetDict(InkAt(*job, 1), "Halftoning", true));  // no Magenta ink given
  EXPECT_EQ(vexel::PrintGetString(InkAt(*job, 4), "Name"), "Teal");
  EXPECT_TRUE(vexel::PrintGetSwitch(InkAt(*job, 4), "ConvertToProcess"));
  EXPECT_EQ(vexel::PrintGetString(*vexel::PrintGetDict(InkAt(*job, 4), "Trapping"), "Type"),
            "OpaqueIgnore");

  PDSeparationPlate gold = PlateOf("Gold");
  gold.EmitState = 1;
  gold.Frequency = -1;
  gold.Angle = -1;
  gold.Density = 0;
  PDSeparationPlate* plates[] = {&gold};
  PDSeparationSpec spec = SpecOf(plates);
  print::SetSeparations(*job, "InRIP", false, true, &spec);
  EXPECT_EQ(vexel::PrintGetString(color, "SeparationMode"), "InRIP");
  ASSERT_EQ(InkList(*job).items.size(), 6u);
  const vexel::ValueDict& halftone = *vexel::PrintGetDict(InkAt(*job, 5), "Halftoning");
  EXPECT_EQ(vexel::PrintGetNumber(halftone, "Frequency"), 80.0);
  EXPECT_EQ(vexel::PrintGetNumber(halftone, "Angle"), 75.0);
  EXPECT_EQ(vexel::PrintGetNumber(InkAt(*job, 5), "NeutralDensity"), 0.001);
}

TEST(SpotInks, SeparationSpacesJoinTheInkListOnce) {
  Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
  const size_t before = InkList(*job).items.size();
  const auto cmyk = vexel::ColorSpace::DeviceCmyk();
  const auto tint = vexel::Function::Make(
      {{0, 1}}, {}, vexel::ExponentialDefinition{{0, 0, 0, 0}, {0, 0.2f, 1, 0}, 1});
  const auto gold = vexel::ColorSpace::Separation("Gold", cmyk, tint);
  const auto again = vexel::ColorSpace::Separation("Gold", cmyk, tint);
  ASSERT_TRUE(gold && again);
  PDSeparationPlate plate = PlateOf("Copper");
  plate.Alias = KSAtomFromString("Gold");
  PDSeparationPlate* plates[] = {&plate};
  PDSeparationSpec spec = SpecOf(plates);

  print::AddSpotInk(*job, gold, &spec);
  ASSERT_EQ(InkList(*job).items.size(), before + 1);
  const vexel::ValueDict& ink = InkAt(*job, before);
  EXPECT_EQ(vexel::PrintGetString(ink, "Name"), "Gold");
  EXPECT_EQ(vexel::PrintGetString(ink, "Type"), "Spot");
  EXPECT_EQ(*vexel::PrintGetNumber(ink, "NeutralDensity"), 1.0);
  EXPECT_FALSE(vexel::PrintGetSwitch(ink, "ConvertToProcess", true));
  const vexel::ValueDict& trapping = *vexel::PrintGetDict(ink, "Trapping");
  EXPECT_EQ(vexel::PrintGetString(trapping, "Type"), "Normal");
  EXPECT_EQ(*vexel::PrintGetNumber(trapping, "Order"), static_cast<double>(before + 1));
  const vexel::ValueDict& halftoning = *vexel::PrintGetDict(ink, "Halftoning");
  EXPECT_EQ(*vexel::PrintGetNumber(halftoning, "Frequency"), 150.0);
  EXPECT_EQ(*vexel::PrintGetNumber(halftoning, "Angle"), 45.0);
  const vexel::ValueDict& aliases =
      *vexel::PrintGetDict(*vexel::PrintGetDict(*job, "PostScript"), "SpotColorAliases");
  ASSERT_NE(aliases.Find("Copper"), nullptr);

  // The same colorant again only gives the ink its space.
  print::AddSpotInk(*job, again, nullptr);
  ASSERT_EQ(InkList(*job).items.size(), before + 1);
  const auto* held =
      std::get_if<Ref<const RefCounted>>(InkAt(*job, before).Find("SeparationColorSpace"));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->get(), static_cast<const RefCounted*>(again.get()));

  // "All", "None", process inks, process and DeviceN spaces add nothing.
  for (const auto& space :
       {vexel::ColorSpace::Separation("All", cmyk, tint),
        vexel::ColorSpace::Separation("Cyan", cmyk, tint),
        vexel::ColorSpace::Separation("None", cmyk, tint), cmyk,
        vexel::ColorSpace::DeviceN({String("Gold"), String("Teal")}, cmyk, tint)}) {
    print::AddSpotInk(*job, space, nullptr);
  }
  EXPECT_EQ(InkList(*job).items.size(), before + 1);
}

// The pre-scan: the spot inks of the printed pages, DeviceN colorants among them, stand in the
// job's ink list before the job begins, and a mesh shading marks the job as painting meshes; a
// page outside the range adds nothing.
TEST_F(DocumentTest, ThePrescanListsSpotInksAndMeshes) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>";
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R/Resources<</ColorSpace"
       "<</S0[/Separation/Gold/DeviceCMYK " +
           tint + "]/N0[/DeviceN[/Teal/Cyan]/DeviceCMYK 6 0 R]>>/Shading<</M0 7 0 R>>>>>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R/Resources<</ColorSpace"
       "<</S1[/Separation/Silver/DeviceCMYK " +
           tint + "]>>>>>>",
       StreamObject("", "/S0 cs 1 scn 10 10 50 50 re f"),
       StreamObject("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{pop 0 0 0}"),
       StreamObject("/ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8/BitsPerComponent 8"
                    "/BitsPerFlag 8/Decode[0 1 0 1 0 1]",
                    "")}));
  struct Scan {
    std::vector<std::string> spots;
    double meshes = -1;
  };
  const auto scan = [&](int32_t page) {
    Job job(doc);
    job.range = {page, page, kPDPrintAllPages};
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
    job.params.outputStream = stream;
    std::unique_ptr<print::PrintInterface> iface =
        print::MakePostScriptInterface(job.settings, job.params);
    job.settings.printInterface = iface.get();
    EXPECT_EQ(PDDocPrintPages(&job.params), 1);
    KSStmClose(stream);
    EXPECT_NE(job.output.find("%%EOF"), std::string::npos);
    Scan result;
    for (const vexel::Value& item : InkList(iface->job()).items) {
      const auto& ink = *std::get<Ref<const vexel::ValueDict>>(item);
      if (vexel::PrintGetString(ink, "Type") == "Spot") {
        result.spots.emplace_back(*vexel::PrintGetString(ink, "Name"));
      }
    }
    result.meshes = *vexel::PrintGetNumber(*vexel::PrintGetDict(iface->job(), "ContentInfo"),
                                           "UsesGradientMesh");
    return result;
  };
  const Scan first = scan(0);
  EXPECT_EQ(first.spots, (std::vector<std::string>{"Gold", "Teal"}));
  EXPECT_EQ(first.meshes, 1);
  const Scan second = scan(1);
  EXPECT_EQ(second.spots, (std::vector<std::string>{"Silver"}));
  EXPECT_EQ(second.meshes, 0);
}

void ExpectMatrix(const KSFloatMatrix& m, const KSFloatMatrix& want) {
  EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.h, m.v}),
            std::vector<float>({want.a, want.b, want.c, want.d, want.h, want.v}));
}

TEST(FloatMatrix, ConcatInvertConvertAndTransform) {
  KSFloatMatrix m{2, 0, 0, 2, 0, 0};
  print::FloatMatrixConcat(m, {1, 0, 0, 1, 10, 20});
  ExpectMatrix(m, {2, 0, 0, 2, 10, 20});
  KSFloatMatrix skew{1, 2, 3, 4, 5, 6};
  print::FloatMatrixConcat(skew, {1, 0, 0, 1, 0, 0});
  ExpectMatrix(skew, {1, 2, 3, 4, 5, 6});
  KSFloatMatrix identity{1, 0, 0, 1, 0, 0};
  print::FloatMatrixConcat(identity, skew);
  ExpectMatrix(identity, skew);

  KSFloatMatrix turn{0, 1, -1, 0, 5, 7};
  print::FloatMatrixInvert(turn);
  ExpectMatrix(turn, {0, -1, 1, 0, -7, 5});
  KSFloatMatrix singular{1, 2, 2, 4, 3, 3};
  print::FloatMatrixInvert(singular);
  ExpectMatrix(singular, {1, 2, 2, 4, 3, 3});
  // The determinant is taken in double precision, where it is not 0.
  KSFloatMatrix tiny{1e-30f, 0, 0, 1e-30f, 0, 0};
  print::FloatMatrixInvert(tiny);
  EXPECT_FLOAT_EQ(tiny.a, 1e30f);

  KSFloatMatrix converted;
  print::FloatMatrixFromFixed({98304, -65536, 1, 0, 0x7FFFFFFF, 0}, converted);
  EXPECT_EQ(converted.a, 1.5f);
  EXPECT_EQ(converted.b, -1.0f);
  EXPECT_EQ(converted.c, static_cast<float>(1.0 / 65536));
  EXPECT_EQ(converted.h, static_cast<float>(0x7FFFFFFF / 65536.0));

  KSFloatPoint p{1, 2};
  print::FloatMatrixTransformPoint({1, 2, 3, 4, 5, 6}, p);
  EXPECT_EQ(p.x, 1 * 1 + 3 * 2 + 5);
  EXPECT_EQ(p.y, 2 * 1 + 4 * 2 + 6);
}

TEST(PageScaling, FitModesAndPlacementOnThePaper) {
  struct Case {
    bool centre;
    float scale;
    bool shrink, expand;
    const char* fit;
    vexel::Matrix placed;  // a 200 by 400 page on paper of 400 by 600
  };
  const Case cases[] = {
      {true, 100, false, false, "None", {1, 0, 0, 1, 100, 100}},
      {false, 100, false, false, "None", {1, 0, 0, 1, 0, 200}},
      {true, 100, true, false, "ShrinkToFit", {1, 0, 0, 1, 100, 100}},
      {true, 100, false, true, "ExpandToFit", {1.5, 0, 0, 1.5, 50, 0}},
      {false, 100, true, true, "All", {1.5, 0, 0, 1.5, 0, 0}},
      {true, 99, true, false, "None", {0.99, 0, 0, 0.99, 101, 102}},
      {true, 50, false, false, "None", {0.5, 0, 0, 0.5, 150, 200}},
  };
  for (const Case& c : cases) {
    Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
    print::SetPageScaling(*job, c.centre, c.scale, c.shrink, c.expand, false);
    const vexel::ValueDict& coords = *vexel::PrintGetDict(*job, "Coords");
    EXPECT_EQ(vexel::PrintGetString(*vexel::PrintGetDict(coords, "Scaling"), "ScaleToFitMode"),
              c.fit);
    EXPECT_EQ(vexel::PrintGetString(*vexel::PrintGetDict(coords, "Centering"), "Position"),
              c.centre ? "Center" : "UpperLeft");
    const vexel::Matrix m = print::PagePlacement(*job, 200, 400, 400, 600);
    for (const double got :
         {m.a - c.placed.a, m.d - c.placed.d, m.e - c.placed.e, m.f - c.placed.f, m.b, m.c}) {
      EXPECT_NEAR(got, 0, 1e-9) << c.fit << ' ' << c.scale;
    }
  }
  // A smaller page shrinks to fit only on a smaller paper.
  Ref<vexel::ValueDict> job = vexel::CreateDefaultPrintJobParams();
  print::SetPageScaling(*job, true, 100, true, false, true);
  EXPECT_EQ(print::PagePlacement(*job, 800, 600, 400, 600).a, 0.5);
  EXPECT_EQ(*vexel::PrintGetNumber(*vexel::PrintGetDict(*job, "Coords"), "DeviceResolution"), 300);
}

// A job with its own paper prints every page on that paper, expanded to fit when asked.
TEST_F(DocumentTest, PagesStandOnTheJobsPaper) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  job.settings.expandToFit = 1;
  job.params.paperSize = [](PDPrintParams*, KSFixed* height, KSFixed* width) {
    *height = 600 << 16;
    *width = 400 << 16;
  };
  job.Run();
  const std::regex box("%%PageBoundingBox: 0 0 (\\d+) (\\d+)");
  std::vector<std::string> sizes;
  for (auto it = std::sregex_iterator(job.output.begin(), job.output.end(), box);
       it != std::sregex_iterator(); ++it) {
    sizes.push_back((*it)[1].str() + "x" + (*it)[2].str());
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"400x600", "400x600"}));
  // The first page, 200 by 300, doubles to fill the paper; the second, 100 by 400 as it is
  // turned, takes its height at 1.5 times and stands in the middle.
  EXPECT_NE(job.output.find("20 20 m 120 20 l 120 120 l 20 120 l h"), std::string::npos);
  EXPECT_NE(job.output.find("125 600 m 125 0 l 275 0 l 275 600 l h"), std::string::npos);
}

TEST(AutoRotation, TurnsThePageTheWayItsPaperStands) {
  const struct {
    int32_t rotation;
    double width, height, paper_width, paper_height;
    int32_t want;
  } cases[] = {
      {90, 200, 300, 400, 600, 0},     // already portrait as the paper: upright
      {90, 300, 200, 400, 600, 90},    // turned to portrait by its rotation
      {0, 300, 200, 400, 600, 270},    // landscape on portrait paper
      {0, 200, 300, 600, 400, 90},     // portrait on landscape paper
      {180, 200, 300, 400, 600, 180},  // agrees already
      {0, 300, 300, 400, 600, 0},      // square
      {270, 200, 300, 500, 500, 180},  // square paper counts as the page stands
  };
  for (const auto& c : cases) {
    EXPECT_EQ(print::AutoRotation(c.rotation, c.width, c.height, c.paper_width, c.paper_height),
              c.want)
        << c.rotation << " " << c.width << "x" << c.height;
  }
}

TEST_F(DocumentTest, ALandscapePageTurnsOntoPortraitPaper) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 400 100]", "0 0 1 rg 10 10 50 50 re f"));
  for (const bool keep : {false, true}) {
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.keepMedia = keep;
    job.params.paperSize = [](PDPrintParams*, KSFixed* height, KSFixed* width) {
      *height = 600 << 16;
      *width = 400 << 16;
    };
    job.Run();
    // Turned a quarter counterclockwise, the page stands 100 wide in the middle of the paper.
    EXPECT_EQ(job.output.find("240 110 m 240 160 l 190 160 l 190 110 l h") != std::string::npos,
              !keep);
  }
  // A page layout's paper is the job's paper as well.
  PDPrintPageLayout layout = {};
  layout.paperWidth = 400;
  layout.paperHeight = 600;
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.paperFromPage = 0;
  job.settings.pageLayout = &layout;
  job.Run();
  EXPECT_NE(job.output.find("%%DocumentMedia: Sheet 400 600 0 () ()\n"), std::string::npos);
  EXPECT_NE(job.output.find("240 110 m 240 160 l 190 160 l 190 110 l h"), std::string::npos);
}

// A page that keeps its media prints its whole media box, unless the job centres or fits it; a
// page that does not prints its crop box.
TEST_F(DocumentTest, APageThatKeepsItsMediaPrintsItsMediaBox) {
  const PDDoc doc = Open(
      OnePagePdf("/MediaBox[0 0 200 200]/CropBox[50 50 150 150]", "0 0 1 rg 60 60 10 10 re f"));
  const struct {
    bool keep, centre, shrink;
    const char* box;
  } kCases[] = {{false, false, false, "%%PageBoundingBox: 0 0 100 100\n"},
                {true, false, false, "%%PageBoundingBox: 0 0 200 200\n"},
                {true, true, false, "%%PageBoundingBox: 0 0 100 100\n"},
                {true, false, true, "%%PageBoundingBox: 0 0 100 100\n"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.keep << c.centre << c.shrink);
    Job job(doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.keepMedia = c.keep;
    job.settings.center = c.centre;
    job.settings.shrinkToFit = c.shrink;
    job.settings.clipPage = 1;
    job.Run();
    EXPECT_NE(job.output.find(c.box), std::string::npos);
    // The square stands where the media box, or the crop box, puts it on the sheet, and the page
    // is cut at its crop box.
    const bool media = c.keep && !c.centre && !c.shrink;
    EXPECT_NE(job.output.find(media ? "60 60 m" : "10 10 m"), std::string::npos);
    EXPECT_NE(job.output.find(media ? "50 50 m 150 50 l 150 150 l 50 150 l h"
                                    : "0 0 m 100 0 l 100 100 l 0 100 l h"),
              std::string::npos);
  }
}

// A separation record of plates for the four process inks and Gold.
struct GoldPlates {
  GoldPlates() {
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black", "Gold"}) {
      plates.push_back(PlateOf(ink));
    }
    for (PDSeparationPlate& plate : plates) pointers.push_back(&plate);
    spec = SpecOf(pointers);
  }
  GoldPlates(const GoldPlates&) = delete;
  GoldPlates& operator=(const GoldPlates&) = delete;

  std::vector<PDSeparationPlate> plates;
  std::vector<PDSeparationPlate*> pointers;
  PDSeparationSpec spec{};
};

// A device that separates makes no plate of a page for an ink that leaves nothing on it: each
// sheet's set-up orders the plates of the inks that its page uses, and of no plate that the record
// does not emit. A page that uses every ink keeps the job's order.
TEST_F(DocumentTest, InRipSeparationsLeaveOutThePlatesAPageDoesNotUse) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 5 0 R"
                    "/Resources<</ColorSpace<</S[/Separation/Gold/DeviceCMYK"
                    "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]>>>>>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 6 0 R>>",
                    StreamObject("", "/S cs 1 scn 0 0 50 50 re f"),
                    StreamObject("", "0 0 1 rg 0 0 50 50 re f")}));
  GoldPlates record;
  std::vector<PDSeparationPlate>& plates = record.plates;
  PDSeparationSpec& spec = record.spec;
  const auto page_setups = [&] {
    Job job(doc);
    SeparateOnDevice(job, spec, 1);
    EXPECT_EQ(job.Run(), 2);
    std::vector<std::string> setups;
    for (size_t at = job.output.find("%%BeginPageSetup"); at != std::string::npos;
         at = job.output.find("%%BeginPageSetup", at + 1)) {
      setups.push_back(job.output.substr(at, job.output.find("%%EndPageSetup", at) - at));
    }
    return setups;
  };
  // The page drawn tells: Gold alone on the first, blue on the second takes cyan and magenta.
  std::vector<std::string> setups = page_setups();
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_NE(setups[0].find("<< /SeparationOrder [/Gold ] >> setpagedevice"), std::string::npos);
  EXPECT_NE(setups[1].find("/SeparationOrder [/Cyan /Magenta ]"), std::string::npos);
  plates[1].EmitState = 1;
  setups = page_setups();
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_NE(setups[0].find("/SeparationOrder [/Gold ]"), std::string::npos);
  EXPECT_NE(setups[1].find("/SeparationOrder [/Cyan ]"), std::string::npos);
  // Gold whose plate prints as black's alias takes the black plate along.
  plates[1].EmitState = 0;
  plates[4].Alias = KSAtomFromString("Black");
  setups = page_setups();
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_NE(setups[0].find("/SeparationOrder [/Black /Gold ]"), std::string::npos);
}

// A page in device-independent colour may come out on every process ink; a spot that a page's
// resources define but that it never paints has no plate on it.
TEST_F(DocumentTest, InRipSeparationsKeepTheProcessPlatesOfDeviceIndependentColour) {
  const std::string gold =
      "/G[/Separation/Gold/DeviceCMYK"
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]";
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 5 0 R"
                    "/Resources<</ColorSpace<<" +
                        gold + "/L[/Lab<</WhitePoint[0.95 1 1.09]>>]>>>>>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 6 0 R"
                    "/Resources<</ColorSpace<<" +
                        gold + ">>>>>>",
                    StreamObject("", "/L cs 50 20 20 sc 0 0 50 50 re f"),
                    StreamObject("", "0 g 0 0 50 50 re f")}));
  GoldPlates record;
  Job job(doc);
  SeparateOnDevice(job, record.spec, 1);
  EXPECT_EQ(job.Run(), 2);
  const std::string& ps = job.output;
  const size_t second = ps.find("%%Page: 2");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(ps.substr(0, second).find("/SeparationOrder [/Cyan /Magenta /Yellow /Black ]"),
            std::string::npos);
  EXPECT_NE(ps.find("/SeparationOrder [/Black ]", second), std::string::npos);
}

// An ink whose plate names another spot as its alias prints on that spot's plate: the device is
// given no plate of its own for it, and its colours are painted as the alias's colorant.
TEST_F(DocumentTest, AnAliasedInkPrintsOnItsAliasesPlate) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>";
  const PDDoc doc =
      Open(OnePagePdf("/MediaBox[0 0 100 100]/Resources<</ColorSpace<<"
                      "/G[/Separation/Gold/DeviceCMYK " +
                          tint +
                          "]"
                          "/S[/Separation/Silver/DeviceCMYK " +
                          tint + "]>>>>",
                      "/G cs 1 scn 0 0 50 50 re f /S cs 0.5 scn 50 0 50 50 re f"));
  PDSeparationPlate gold = PlateOf("Gold");
  gold.Alias = KSAtomFromString("Silver");
  PDSeparationPlate silver = PlateOf("Silver");
  silver.Alias = KSAtomNull;
  PDSeparationPlate* plates[] = {&gold, &silver};
  PDSeparationSpec spec = SpecOf(plates);
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  SeparateOnDevice(job, spec, 1);
  job.Run();
  const std::string& ps = job.output;
  EXPECT_NE(ps.find("/SeparationColorNames [/Silver ]"), std::string::npos);
  EXPECT_NE(ps.find("/SeparationOrder [/Cyan /Magenta /Yellow /Black /Silver ]"),
            std::string::npos);
  // Both spaces paint the one plate; with the same tints they share one definition.
  EXPECT_EQ(ps.find("(Gold) cvn"), std::string::npos);
  EXPECT_EQ(Count(ps, "[/Separation (Silver) cvn /DeviceCMYK"), 1u);
}

// A job whose device separates records in each of the host's plates whether it was printing, and
// leaves the plates with the states it gave them.
TEST_F(DocumentTest, InRipSeparationsRecordThePlatesThatWerePrinting) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate gold = PlateOf("Gold");
  PDSeparationPlate cyan = PlateOf("Cyan");
  cyan.EmitState = 1;
  PDSeparationPlate* plates[] = {&gold, &cyan};
  PDSeparationSpec spec = SpecOf(plates);
  Job job(doc);
  job.settings.separationsInRIP = 1;
  job.params.separation = &spec;
  EXPECT_EQ(job.Run(), 2);
  EXPECT_EQ(gold.wasPrinting, 1u);
  EXPECT_EQ(cyan.wasPrinting, 0u);
  EXPECT_EQ(gold.EmitState, 0);
  EXPECT_EQ(cyan.EmitState, 1);
}

// A job whose device separates and traps tells it so in its set-up, and each page its zone; a
// job separated on the host only asks for trapping, and a composite job says nothing of either.
TEST_F(DocumentTest, InRipSeparationsAndTrappingReachThePostScript) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate gold = PlateOf("Pale Gold");
  gold.Frequency = 100;
  gold.Angle = 30;
  gold.Sequence = 5;
  gold.Density = 0.3f;
  PDSeparationPlate* plates[] = {&gold};
  PDSeparationSpec spec = SpecOf(plates);
  const auto run = [&](bool in_rip, uint32_t trapping, bool separate = true) {
    Job job(doc);
    job.settings.separationsInRIP = in_rip;
    job.settings.trappingMode = trapping;
    if (separate) job.params.separation = &spec;
    EXPECT_EQ(job.Run(), 2);
    return job.output;
  };
  const std::string out = run(true, 4);
  const auto has = [&](std::string_view text) { return out.find(text) != std::string::npos; };
  EXPECT_TRUE(has("/SeparationColorNames [(Pale Gold) cvn ]"));
  EXPECT_TRUE(has("/SeparationOrder [/Cyan /Magenta /Yellow /Black (Pale Gold) cvn ]"));
  EXPECT_TRUE(has("<< /HalftoneType 5 /Default << /HalftoneType 1 /Frequency 100 /Angle 30 "));
  EXPECT_TRUE(has(">>\n(Pale Gold) cvn << /HalftoneType 1 /Frequency 100 /Angle 30 "));
  EXPECT_TRUE(has("/Trapping true /TrappingDetails << /Type 1001"));
  EXPECT_TRUE(has("(Pale Gold) cvn << /ColorantType /Normal /NeutralDensity 0.3 >>"));
  EXPECT_TRUE(has("/kDefaultTrapStyleName << /TrapWidth 0.25 /BlackWidth 0.5 /StepLimit 0.1"));
  EXPECT_TRUE(has("/ImageTrapPlacement /Center >> /TrapParams defineresource pop"));
  // One zone a page, over its whole area, before the page's own drawing.
  size_t zones = 0;
  for (size_t at = out.find("settrapzone grestore"); at != std::string::npos;
       at = out.find("settrapzone grestore", at + 1)) {
    ++zones;
  }
  EXPECT_EQ(zones, 2u);
  EXPECT_TRUE(has("0 0 moveto\n0 300 lineto\n200 300 lineto\n200 0 lineto\nclosepath"));
  EXPECT_LT(out.find("settrapzone"), out.find("ZolfPageSave save"));

  const std::string untrapped = run(true, 1);
  EXPECT_NE(untrapped.find("/Separations true"), std::string::npos);
  EXPECT_EQ(untrapped.find("/Trapping true"), std::string::npos);
  EXPECT_EQ(untrapped.find("settrapzone"), std::string::npos);
  // Separated on the host, the device is asked to trap the plates but not to separate.
  const std::string host = run(false, 4);
  EXPECT_EQ(host.find("/Separations true"), std::string::npos);
  EXPECT_NE(host.find("/Trapping true"), std::string::npos);
  // A tiled job neither separates nor traps.
  Job tiled(doc);
  SeparateOnDevice(tiled, spec, 4);
  tiled.settings.tilingMode = 1;
  tiled.Run();
  EXPECT_EQ(tiled.output.find("/Separations true"), std::string::npos);
  EXPECT_EQ(tiled.output.find("/Trapping true"), std::string::npos);
  EXPECT_EQ(tiled.output.find("settrapzone"), std::string::npos);
  const std::string composite = run(false, 4, false);
  EXPECT_EQ(composite.find("/Separations true"), std::string::npos);
  EXPECT_EQ(composite.find("settrapzone"), std::string::npos);
  Job big(doc);
  SeparateOnDevice(big, spec, 0x8000);
  EXPECT_EQ(Try([&] { big.Run(); }), kErrNumberOutOfRange);
}

// The screens, densities and trapping that a job gives its process plates reach the device as
// they do for spot plates.
TEST_F(DocumentTest, InRipProcessPlatesKeepTheirScreensAndTrapping) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate cyan = PlateOf("Cyan");
  cyan.Frequency = 133;
  cyan.Angle = 15;
  cyan.Sequence = 2;
  cyan.Density = 0.61f;
  cyan.InkType = 2;
  PDSeparationPlate black = cyan;
  black.Colorant = KSAtomFromString("Black");
  black.Frequency = -1;  // the default screen
  black.Angle = -1;
  black.Sequence = 1;
  black.Density = 1.7f;
  black.InkType = 3;
  PDSeparationPlate* plates[] = {&cyan, &black};
  PDSeparationSpec spec = SpecOf(plates);
  Job job(doc);
  SeparateOnDevice(job, spec, 4);
  EXPECT_EQ(job.Run(), 2);
  const std::string& out = job.output;
  const auto has = [&](std::string_view text) { return out.find(text) != std::string::npos; };
  EXPECT_TRUE(has("<< /HalftoneType 5 /Default << /HalftoneType 1 /Frequency 133 /Angle 15 "));
  EXPECT_TRUE(has(">>\n/Cyan << /HalftoneType 1 /Frequency 133 /Angle 15 "));
  EXPECT_TRUE(has(">>\n/Black << /HalftoneType 1 /Frequency 80 /Angle 75 "));
  EXPECT_TRUE(has("/Cyan << /ColorantType /Opaque /NeutralDensity 0.61 >>"));
  EXPECT_TRUE(has("/Black << /ColorantType /OpaqueIgnore /NeutralDensity 1.7 >>"));
  EXPECT_TRUE(has("/TrappingOrder [/Black /Cyan /Magenta /Yellow ]"));
  // The process inks stay the device's own: no plate names them as spots.
  EXPECT_TRUE(has("/SeparationColorNames [] /SeparationOrder [/Cyan /Magenta /Yellow /Black ]"));
}

// A composite job of a document that keeps an ink list leaves out the spots that no printed page
// uses and sends to process those that the list says to.
TEST_F(DocumentTest, ACompositeJobFollowsTheDocumentsInkList) {
  const auto spot = [](const char* name) {
    return std::string(
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 50 50]/Contents 5 0 R"
               "/Resources<</ColorSpace<</S[/Separation/") +
           name + "/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.5 1 0]/N 1>>]>>>>>>";
  };
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    spot("Orange"), spot("Lime"), StreamObject("", "/S cs 1 scn 0 0 50 50 re f")}));
  const auto inks = [&](std::initializer_list<std::pair<const char*, uint8_t>> given) {
    std::vector<PDPageInkRec> records;
    for (const auto& [name, emit] : given) {
      records.push_back({.size = sizeof(PDPageInkRec),
                         .colorantName = KSAtomFromString(name),
                         .emitState = emit});
    }
    PDDocSetInks(doc, static_cast<uint32_t>(records.size()), records.data());
  };
  const auto print = [&](int32_t first, int32_t last) {
    Job job(doc);
    job.range = {first, last, kPDPrintAllPages};
    job.Run();
    return job.output;
  };
  const auto separated = [](const std::string& ps, const char* ink) {
    return ps.find(std::string("/Separation (") + ink + ")") != std::string::npos ||
           ps.find(std::string("/Separation /") + ink) != std::string::npos;
  };
  // Without a list the spots print as themselves.
  ASSERT_TRUE(separated(print(0, 0), "Orange"));
  inks({{"Cyan", 0},
        {"Magenta", 0},
        {"Yellow", 0},
        {"Black", 0},
        {"Orange", kPDInkConvertToProcess},
        {"Lime", 0}});
  EXPECT_FALSE(separated(print(0, 1), "Orange"));
  EXPECT_TRUE(separated(print(0, 1), "Lime"));
  EXPECT_FALSE(separated(print(0, 0), "Orange"));

  // Printed alone, the second page's inks are the only ones kept.
  std::vector<PDPageInkRec> records(6);
  uint32_t count = 0;
  ASSERT_TRUE(PDDocGetInks(doc, &count, records.data()));
  print::RestrictInks(doc, print::PageList::FromRange(1, 1, 1, 1), records);
  EXPECT_EQ(records[0].emitState, 0);
  EXPECT_EQ(records[4].emitState, 1);
  EXPECT_EQ(records[5].emitState, 0);
  // Every page: nothing changes.
  ASSERT_TRUE(PDDocGetInks(doc, &count, records.data()));
  print::RestrictInks(doc, print::PageList::FromRange(0, 1, 1, 1), records);
  EXPECT_EQ(records[4].emitState, kPDInkConvertToProcess);

  // A list that does not start with the process inks is cleared.
  inks({{"Orange", kPDInkConvertToProcess}});
  EXPECT_TRUE(separated(print(0, 0), "Orange"));
  EXPECT_FALSE(PDDocGetInks(doc, &count, nullptr));
}

// Pages without a preset of their own trap with the default style, registered once whatever the
// number of pages; a job that does not trap registers nothing.
TEST_F(DocumentTest, PagesWithoutPresetsTrapWithTheDefaultStyleOnce) {
  const PDDoc doc = Open(TwoPages());
  const auto styles = [&](uint32_t mode) -> std::vector<std::string> {
    Ref<vexel::ValueDict> job = vexel::NewPrintDict();
    vexel::PrintPutDict(*job, "PostScript", vexel::NewPrintDict());
    print::RegisterTrapStyles(*job, doc, print::PageList::FromRange(0, 1, 1, 1), mode,
                              print::DefaultTrapStyle());
    const vexel::ValueDict* trapping =
        vexel::PrintGetDict(*vexel::PrintGetDict(*job, "PostScript"), "Trapping", true);
    if (!trapping) return {};
    std::vector<std::string> names;
    for (const vexel::Value& item : vexel::PrintGetArray(*trapping, "StyleList")->items) {
      const auto& style = *std::get<Ref<const vexel::ValueDict>>(item);
      names.emplace_back(*vexel::PrintGetString(style, "Name"));
    }
    return names;
  };
  EXPECT_EQ(styles(4), std::vector<std::string>{"kDefaultTrapStyleName"});
  EXPECT_TRUE(styles(1).empty());
}

// A page whose style cannot be looked at (here one past the document's end) is passed over with a
// handler's line on the log, and the other pages are registered; the document's own log, which
// a printer's job reports as its failure, is not the place for it.
TEST_F(DocumentTest, APageWhoseTrapStyleCannotBeReadIsPassedOver) {
  const PDDoc doc = Open(TwoPages());
  PDDocErrLogClear(doc);
  Ref<vexel::ValueDict> job = vexel::NewPrintDict();
  vexel::PrintPutDict(*job, "PostScript", vexel::NewPrintDict());
  print::RegisterTrapStyles(*job, doc, print::PageList::FromRange(1, 2, 1, 1), 4,
                            print::DefaultTrapStyle());
  const vexel::ValueDict* trapping =
      vexel::PrintGetDict(*vexel::PrintGetDict(*job, "PostScript"), "Trapping", true);
  ASSERT_NE(trapping, nullptr);
  EXPECT_EQ(vexel::PrintGetArray(*trapping, "StyleList")->items.size(), 1u);
  EXPECT_EQ(PDDocErrLogCount(doc), 0);
}

TEST_F(DocumentTest, TrapZonesCoverTheCropBox) {
  const PDDoc doc = Open(TwoPages());
  Ref<vexel::ValueDict> page = vexel::NewPrintDict();
  print::SetTrapZones(*page, SmartPDPage(doc, 0));
  const vexel::ValueArray& zones = *vexel::PrintGetArray(*page, "TrapZones");
  ASSERT_EQ(zones.items.size(), 1u);
  const auto& zone = *std::get<Ref<const vexel::ValueDict>>(zones.items[0]);
  EXPECT_EQ(vexel::PrintGetString(zone, "Style"), "kDefaultTrapStyleName");
  std::string path;
  for (const vexel::Value& item : vexel::PrintGetArray(zone, "Region")->items) {
    const auto& segment = std::get<Ref<const vexel::ValueArray>>(item)->items;
    const auto& point = std::get<Ref<const vexel::ValueArray>>(segment[1])->items;
    path += std::string(std::get<String>(segment[0])) + " " +
            std::to_string(int(std::get<double>(point[0]))) + " " +
            std::to_string(int(std::get<double>(point[1]))) + ";";
  }
  EXPECT_EQ(path, "MoveTo 0 0;LineTo 0 300;LineTo 200 300;LineTo 200 0;");
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Six pages whose widths tell them apart: 100, 110, ... 150 points.
std::string SixPages() {
  std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>",
                                      "<</Type/Pages/Count 6/Kids[3 0 R 4 0 R 5 0 R 6 0 R 7 0 R "
                                      "8 0 R]>>"};
  for (int i = 0; i < 6; ++i) {
    objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(100 + 10 * i) +
                      " 100]/Contents 9 0 R>>");
  }
  objects.push_back(StreamObject("", "0 0 1 rg 10 10 50 50 re f"));
  return MakePdf(objects);
}

size_t PageComments(const std::string& out) {
  size_t n = 0;
  for (size_t at = out.find("%%Page: "); at != std::string::npos; at = out.find("%%Page: ", at + 1))
    ++n;
  return n;
}

// The caller's ranges are clamped in its own array: the first range's start and the last range's
// end for a document, the first range's first page alone for EPS.
TEST_F(DocumentTest, PostScriptRangesAreClampedInTheCallersArray) {
  const PDDoc doc = Open(SixPages());
  PDPrintSettings s;
  print::SetDefaults(s);
  PDPrintPageRange ranges[2] = {{-4, 1, kPDPrintAllPages}, {3, 77, kPDPrintAllPages}};
  s.ranges = ranges;
  s.numRanges = 2;
  const std::string out = PrintToString(doc, &s);
  EXPECT_EQ(ranges[0].firstPage, 0);
  EXPECT_EQ(ranges[1].lastPage, 5);
  EXPECT_NE(out.find("%%Pages: 5\n"), std::string::npos);
  EXPECT_EQ(PageComments(out), 5u);

  PDPrintPageRange eps{5, 9, -3};
  s.ranges = &eps;
  s.numRanges = 1;
  s.outputMode = kPDOutputEPS;
  const std::string page = PrintToString(doc, &s);
  EXPECT_EQ(eps.firstPage, 5);
  EXPECT_EQ(eps.lastPage, 5);
  EXPECT_NE(page.find("%%BoundingBox: 0 0 150 100"), std::string::npos);
}

// Ranges that select no page of the document, or one beyond its end, print the whole of it.
TEST_F(DocumentTest, PostScriptRangesBeyondTheDocumentPrintAllPages) {
  const PDDoc doc = Open(SixPages());
  for (const PDPrintPageRange range :
       {PDPrintPageRange{2, 40, kPDPrintAllPages}, PDPrintPageRange{6, 6, kPDPrintAllPages},
        PDPrintPageRange{2, 2, kPDPrintOddIndices}}) {
    PostScriptJob job(doc, range);
    ASSERT_EQ(job.Print(), kNoError);
    EXPECT_EQ(job.result, 6) << range.firstPage << " " << range.lastPage;
    EXPECT_EQ(PageComments(job.output), 6u) << range.firstPage << " " << range.lastPage;
  }
}

// The fallback to every page prints them in the document's order, even when the settings ask for
// reverse order; settings that give no ranges print nothing.
TEST_F(DocumentTest, PrintPagesFallsBackToAllPagesInOrderAndPrintsNothingWithoutRanges) {
  const PDDoc doc = Open(SixPages());
  PostScriptJob job(doc, {2, 40, kPDPrintAllPages});
  job.settings.reverse = 1;
  ASSERT_EQ(job.Print(), kNoError);
  EXPECT_EQ(job.result, 6);
  const size_t first = job.output.find("%%PageBoundingBox: 0 0 100 100");
  const size_t last = job.output.find("%%PageBoundingBox: 0 0 150 100");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(first, last);

  PostScriptJob none(doc, {0, 5, kPDPrintAllPages});
  none.settings.numRanges = 0;
  ASSERT_EQ(none.Print(), kNoError);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(PageComments(none.output), 0u);
}

// The job's procedures see the ranges that the job prints: the caller's, normalised, or all pages
// when they select none; never the caller's own array.
TEST_F(DocumentTest, TheJobsProceduresSeeTheRangesItPrints) {
  const PDDoc doc = Open(SixPages());
  struct Case {
    PDPrintPageRange given;
    PDPrintPageRange seen;
  };
  const Case cases[] = {
      {{0, 4, kPDPrintOddIndices}, {1, 3, kPDPrintOddIndices}},
      {{1, 1, kPDPrintEvenIndices}, {0, 5, kPDPrintAllPages}},
      {{4, 6, kPDPrintAllPages}, {0, 5, kPDPrintAllPages}},
  };
  for (const Case& c : cases) {
    PostScriptJob job(doc, c.given);
    static std::vector<PDPrintPageRange> seen;
    static const PDPrintPageRange* given;
    seen.clear();
    given = &job.range;
    job.params.docSetup = [](PDPrintPageRange* ranges, int32_t count, KSStm) {
      EXPECT_NE(ranges, given);
      seen.assign(ranges, ranges + count);
    };
    ASSERT_EQ(job.Print(), kNoError);
    ASSERT_EQ(seen.size(), 1u) << c.given.firstPage;
    EXPECT_EQ(std::tie(seen[0].firstPage, seen[0].lastPage, seen[0].kind),
              std::tie(c.seen.firstPage, c.seen.lastPage, c.seen.kind))
        << c.given.firstPage;
    // The caller's record is as it was.
    EXPECT_EQ(std::tie(job.range.firstPage, job.range.lastPage, job.range.kind),
              std::tie(c.given.firstPage, c.given.lastPage, c.given.kind));
  }
}

// A document prints through PostScript only with full-quality printing; without settings every
// page prints; the copy count counts only in a record long enough to hold it.
TEST_F(DocumentTest, PostScriptNeedsFullQualityAndReadsTheCopyCountByItsSize) {
  const PDDoc doc = Open(SixPages());
  EXPECT_EQ(PageComments(PrintToString(doc, nullptr)), 6u);
  EXPECT_EQ(PageComments(PrintToString(doc, nullptr, 0, 2)), 12u);
  EXPECT_EQ(PageComments(PrintToString(doc, nullptr, 116, 2)), 6u);
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  EXPECT_RAISES(kErrNotPermitted, PrintToString(doc, nullptr));
}

TEST_F(DocumentTest, PrintPagesChecksTheSizesOfItsRecords) {
  const PDDoc doc = Open(TwoPages());
  Job job(doc);
  for (const uint32_t size : {0u, 65537u}) {
    job.params.size = size;
    EXPECT_RAISES(kErrBadParameter, job.Run()) << size;
  }
  job.params.size = 65536;
  EXPECT_EQ(job.Run(), 2);
  job.settings.size = 65537;
  EXPECT_RAISES(kErrBadParameter, job.Run());
}

TEST_F(DocumentTest, PrintToFileWritesTheDocumentOrRaisesTheOpenError) {
  const PDDoc doc = Open(TwoPages());
  PDPrintSettings s;
  print::SetDefaults(s);
  const KSFileSys fs = KSGetTempFileSys();
  const std::string path = folder_.path() + "/out.ps";
  KSPathName name = KSFileSysCreatePathName(fs, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  print::ZolfPrintDocToFile(doc, name, &s);
  KSFileSysReleasePathName(fs, name);
  const std::string out = ReadFile(path);
  EXPECT_EQ(out.rfind(WithStandardNames("{dsc}\n"), 0), 0u);
  EXPECT_NE(out.find("%%EOF"), std::string::npos);

  const std::string missing = folder_.path() + "/none/out.ps";
  name = KSFileSysCreatePathName(fs, KSAtomFromString("Cstring"), missing.c_str(), nullptr);
  EXPECT_RAISES(kErrFileNotFound, print::ZolfPrintDocToFile(doc, name, &s));
  KSFileSysReleasePathName(fs, name);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Only level 3 selects level 3 output; any other level, 4 too, prints at level 2, and printer
// colour management at level 2 asks for CIE-based spaces of level 2.
TEST_F(DocumentTest, OnlyLevelThreeSelectsLevelThreeOutput) {
  const PDDoc doc = Open(TwoPages());
  const struct {
    int32_t level;
    bool printer_cm;
    const char* comment;
    const char* key;
  } kCases[] = {
      {3, false, "%%LanguageLevel: 3\n", "Level3"},
      {2, false, "%%LanguageLevel: 2\n", "Level2WithDEFG"},
      {4, false, "%%LanguageLevel: 2\n", "Level2WithDEFG"},
      {0, false, "%%LanguageLevel: 2\n", "Level2WithDEFG"},
      {2, true, "%%LanguageLevel: 2\n", "Level2WithDEFG"},
      {3, true, "%%LanguageLevel: 3\n", "Level3"},
  };
  for (const auto& c : kCases) {
    PDPrintSettings s;
    print::SetDefaults(s);
    s.psLevel = c.level;
    if (!c.printer_cm) {
      std::strcpy(s.colorManagementName, "Same As Source (No Color Management)");
      s.colorManagementNameGiven = 1;
    }
    EXPECT_NE(PrintToString(doc, &s).find(c.comment), std::string::npos) << c.level;

    Job job(doc);
    job.settings = s;
    KSStm stream = KSProcStmWrOpen(Collect, nullptr, &job.output);
    job.params.outputStream = stream;
    const auto iface = print::MakePostScriptInterface(job.settings, job.params);
    KSStmClose(stream);
    const vexel::ValueDict& postscript = *vexel::PrintGetDict(iface->job(), "PostScript");
    const std::optional<std::string_view> key = vexel::PrintGetString(postscript, "PSLevel", true);
    EXPECT_EQ(key.value_or("(none)"), c.key) << c.level << " " << c.printer_cm;
  }
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The document's metadata goes with its PostScript, for a consumer that makes PDF of it again;
// not with EPS, which other documents take in; a broken Metadata entry prints without it.
TEST_F(DocumentTest, ThePostScriptCarriesTheDocumentsMetadata) {
  const std::string packet = WithStandardNames(
      WithStandardNames("<x:xmpmeta xmlns:x=\"{x}\"><rdf:RDF "
                        "xmlns:rdf=\"{rdf}\"><rdf:Description rdf:about=\"\" "
                        "xmlns:dc=\"{dc}\"><dc:format>application/pdf (one)</dc:format>"
                        "</rdf:Description></rdf:RDF></x:xmpmeta>"));
  const auto document = [&](const std::string& metadata) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R/Metadata " + metadata + ">>",
                    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R>>",
                    StreamObject("", "0 0 1 rg 10 10 50 50 re f"),
                    StreamObject("/Type/Metadata/Subtype/XML", packet)});
  };
  const PDDoc doc = Open(document("5 0 R"));
  PDPrintSettings s;
  print::SetDefaults(s);
  const std::string out = PrintToString(doc, &s);
  const size_t marks = out.find("[/_objdef {ZolfMetadata} /type /stream /OBJ pdfmark");
  ASSERT_NE(marks, std::string::npos);
  EXPECT_LT(out.find("%%BeginSetup"), marks);
  EXPECT_LT(marks, out.find("%%EndSetup"));
  EXPECT_NE(out.find("application/pdf \\(one\\)", marks), std::string::npos);
  EXPECT_NE(out.find("[{Catalog} << /Metadata {ZolfMetadata} >> /PUT pdfmark", marks),
            std::string::npos);

  s.outputMode = kPDOutputEPS;
  EXPECT_EQ(PrintToString(doc, &s).find("ZolfMetadata"), std::string::npos);

  const PDDoc broken = Open(document("7"));
  s.outputMode = kPDOutputPostScript;
  const std::string plain = PrintToString(broken, &s);
  EXPECT_NE(plain.find("%%EOF"), std::string::npos);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

struct Reported {
  std::vector<uint32_t> ids;
  size_t stop_after = SIZE_MAX;
  bool fail = false;
};

KSBool Report(CosObj object, CosObj, void* data) {
  auto& reported = *static_cast<Reported*>(data);
  if (reported.fail) Raise(kErrBadParameter);
  reported.ids.push_back(CosObjIsIndirect(object) ? CosObjGetID(object) : 0);
  return reported.ids.size() < reported.stop_after;
}

// Pages 1 and 2 draw form 5, which paints image 6; page 2 also paints the image itself.
TEST_F(DocumentTest, EnumResourcesReportsEachResourceOfTheCategoryOnce) {
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 7 0 R"
       "/Resources<</XObject<</F 5 0 R>>>>>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 8 0 R"
       "/Resources<</XObject<</F 5 0 R/I 6 0 R>>>>>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</I 6 0 R>>>>",
                    "/I Do"),
       StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray"
                    "/BitsPerComponent 8",
                    std::string(1, '\x80')),
       StreamObject("", "/F Do"), StreamObject("", "/F Do /I Do")}));
  const KSAtom xobject = KSAtomFromString("XObject");
  Reported all;
  PDDocEnumResources(doc, 0, 1, xobject, Report, &all);
  EXPECT_EQ(all.ids, (std::vector<uint32_t>{5, 6}));  // forms, then images

  Reported every;
  PDDocEnumResources(doc, 0, 1, static_cast<KSAtom>(0xFFFFFFFF), Report, &every);
  EXPECT_EQ(std::count(every.ids.begin(), every.ids.end(), 6u), 2);  // image and data

  Reported first_only{{}, 1};
  PDDocEnumResources(doc, 0, 1, xobject, Report, &first_only);
  EXPECT_EQ(first_only.ids, (std::vector<uint32_t>{5}));

  Reported none;
  PDDocEnumResources(doc, 1, 0, xobject, Report, &none);
  EXPECT_TRUE(none.ids.empty());

  Reported failing;
  failing.fail = true;
  EXPECT_RAISES(kErrBadParameter, PDDocEnumResources(doc, 0, 1, xobject, Report, &failing));
}

// A function given by name, as a graphics state's transfer and black generation may be, is noted
// under its kind like one given by a dictionary.
TEST_F(DocumentTest, EnumResourcesReportsFunctionsGivenByName) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
                    "/Resources<</ExtGState<</G<</TR/Identity/BG 5 0 R>>/H<</BG/Default>>>>>>>>",
                    StreamObject("", "/G gs /H gs"), "<</FunctionType 2/Domain[0 1]/N 1>>"}));
  for (const auto& [category, count] :
       {std::pair{"TransferFunction", 1u}, std::pair{"TR", 1u}, std::pair{"BG", 2u}}) {
    Reported reported;
    PDDocEnumResources(doc, 0, 0, KSAtomFromString(category), Report, &reported);
    EXPECT_EQ(reported.ids.size(), count) << category;
  }
}

// A reference XObject adds its target's page, and is still a form with resources of its own.
TEST_F(DocumentTest, AReferenceFormKeepsItsOwnResources) {
  const std::string target =
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<</ColorSpace<</T[/CalGray"
               "<</WhitePoint[1 1 1]>>]>>>>>>"});
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 6 0 R"
       "/Resources<</XObject<</X 4 0 R>>>>>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</ColorSpace<</C 5 0 R>>>>"
                    "/Ref<</F<</F(t.pdf)/EF<</F 7 0 R>>>>/Page 0>>",
                    ""),
       "[/CalRGB<</WhitePoint[1 1 1]>>]", StreamObject("", "/X Do"),
       StreamObject("/Type/EmbeddedFile", target)}));
  const ScopeExit restore([] { PDPrefSetRefXObjectBase(0, nullptr, nullptr); });
  const KSAtom space = KSAtomFromString("ColorSpace");
  for (const uint32_t flags : {0u, 1u}) {
    PDPrefSetRefXObjectBase(flags, nullptr, nullptr);
    Reported spaces;
    PDDocEnumResources(doc, 0, 0, space, Report, &spaces);
    EXPECT_EQ(std::count(spaces.ids.begin(), spaces.ids.end(), 5u), 1) << flags;
    Reported pages;
    PDDocEnumResources(doc, 0, 0, KSAtomFromString("Page"), Report, &pages);
    EXPECT_EQ(pages.ids.size(), flags ? 2u : 1u);
  }
}

// Where references lead is settled when a font enumeration starts: a procedure that changes the
// preference on the way does not change what this enumeration follows.
TEST_F(DocumentTest, FontEnumerationFollowsReferencesAsTheyStoodAtItsStart) {
  const std::string target =
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<</Font<</F 4 0 R>>>>>>",
               "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"});
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 8 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<</Font<</F 5 0 R>>>>>>",
                    StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 1 1]"
                                 "/Ref<</F<</F(t.pdf)/EF<</F 7 0 R>>>>/Page 0>>",
                                 ""),
                    "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", StreamObject("", "/X Do"),
                    StreamObject("/Type/EmbeddedFile", target),
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 6 0 R"
                    "/Resources<</XObject<</X 4 0 R>>>>>>"}));
  const ScopeExit restore([] { PDPrefSetRefXObjectBase(0, nullptr, nullptr); });
  for (const uint32_t flags : {0u, 1u}) {
    PDPrefSetRefXObjectBase(flags, nullptr, nullptr);
    std::string seen;
    const auto note = [](PDFont font, PDFontEnumInfo*, void* text) -> KSBool {
      PDPrefSetRefXObjectBase(1 - PDPrefGetRefXObjectBase(nullptr, nullptr), nullptr, nullptr);
      char name[32] = {};
      PDFontGetName(font, name, sizeof name);
      static_cast<std::string*>(text)->append(name).append(" ");
      return true;
    };
    PDDocEnumFonts(doc, 0, 1, note, &seen, nullptr, nullptr);
    EXPECT_EQ(seen, flags ? "Helvetica Courier " : "Helvetica ");
  }
}

// A job separated on the host prints each page once for each plate that its record emits, as a
// picture of that ink; with no plate emitted nothing is printed.
TEST_F(DocumentTest, AJobSeparatedOnTheHostPrintsAPlateASheet) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate plates[3] = {};
  const char* inks[] = {"Cyan", "Magenta", "Blue Spot"};
  PDSeparationPlate* pointers[3];
  for (int i = 0; i < 3; ++i) {
    plates[i] = PlateOf(inks[i]);
    plates[i].EmitState = i == 1 ? 1 : 0;
    pointers[i] = &plates[i];
  }
  PDSeparationSpec spec = SpecOf(pointers);
  Job job(doc);
  job.params.separation = &spec;
  EXPECT_EQ(job.Run(), 2);
  EXPECT_NE(job.output.find("%%Pages: 4\n"), std::string::npos);
  EXPECT_EQ(PageComments(job.output), 4u);
  EXPECT_EQ(job.output.find("/Separations true"), std::string::npos);
  // Each sheet is one gray picture and no drawing of the page's own.
  size_t pictures = 0;
  for (size_t at = job.output.find("/image load ZIm"); at != std::string::npos;
       at = job.output.find("/image load ZIm", at + 1)) {
    ++pictures;
  }
  EXPECT_EQ(pictures, 4u);
  EXPECT_EQ(job.output.find("0 0 1 rg"), std::string::npos);

  for (PDSeparationPlate& plate : plates) plate.EmitState = 1;
  Job none(doc);
  none.params.separation = &spec;
  EXPECT_EQ(none.Run(), 0);
  EXPECT_EQ(none.output.find("%%Page:"), std::string::npos);
}

// Plates made on the host take their language level and marks from the separation
// record: the settings' own have no say.
TEST_F(DocumentTest, HostPlatesFollowTheSeparationRecord) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate cyan = PlateOf("Cyan");
  PDSeparationPlate* pointers[] = {&cyan};
  const auto print = [&](auto&& adjust) {
    PDSeparationSpec spec = SpecOf(pointers);
    spec.psLevel = 2;
    Job job(doc);
    job.settings.psLevel = 2;
    job.params.separation = &spec;
    adjust(spec, job.settings);
    EXPECT_EQ(job.Run(), 2);
    return job.output;
  };
  const auto none = [](PDSeparationSpec&, PDPrintSettings&) {};
  const std::string plain = print(none);
  EXPECT_NE(plain.find("%%LanguageLevel: 2\n"), std::string::npos);
  const std::string level3 = print([](PDSeparationSpec& spec, PDPrintSettings& settings) {
    spec.psLevel = 3;
    settings.psLevel = 2;
  });
  EXPECT_NE(level3.find("%%LanguageLevel: 3\n"), std::string::npos);
  EXPECT_EQ(print([](PDSeparationSpec&, PDPrintSettings& settings) { settings.psLevel = 3; }),
            plain);
  EXPECT_EQ(
      print([](PDSeparationSpec&, PDPrintSettings& settings) { settings.marks = kPDMarkCrop; }),
      plain);
  EXPECT_NE(print([](PDSeparationSpec& spec, PDPrintSettings&) { spec.marks = kPDMarkCrop; }),
            plain);
}

// A separation record and its plates are read only as far as their sizes go: what lies beyond
// is the record's defaults, whatever the caller's memory holds there.
TEST_F(DocumentTest, SeparationRecordsAreReadUpToTheirSizes) {
  const PDDoc doc = Open(TwoPages());
  PDSeparationPlate plates[2] = {};
  PDSeparationPlate* pointers[2];
  for (int i = 0; i < 2; ++i) {
    // An older plate record that ends before its emit state: the plate prints.
    plates[i].size = offsetof(PDSeparationPlate, EmitState);
    plates[i].Colorant = KSAtomFromString(i == 0 ? "Cyan" : "Black");
    plates[i].EmitState = 1;
    pointers[i] = &plates[i];
  }
  PDSeparationSpec spec = SpecOf(pointers);
  Job job(doc);
  job.params.separation = &spec;
  EXPECT_EQ(job.Run(), 2);
  EXPECT_EQ(PageComments(job.output), 4u);
  EXPECT_EQ(plates[0].EmitState, 1);
}

// A page whose drawing is stopped by the user cancels the job, which ends without an error; one
// that runs out of spool space ends the job with that error. No later page is drawn.
TEST_F(DocumentTest, APageThatStopsTheJobEndsIt) {
  const PDDoc doc = Open(TwoPages());
  // Any failure of a page ends the job: no later page is written.
  for (const KSErrorCode stop : {kErrUserCanceled, kErrSpoolFileFull, kErrNoMemory}) {
    Job job(doc);
    job.params.clientData = reinterpret_cast<void*>(static_cast<uintptr_t>(stop));
    job.params.clientDraw = [](void* data, int32_t, PDPage, PDPrintParams*) {
      KSRaise(static_cast<KSErrorCode>(reinterpret_cast<uintptr_t>(data)));
    };
    static int drawn_cancelled;
    drawn_cancelled = 0;
    job.params.cancelled = [](PDPrintParams*) { ++drawn_cancelled; };
    const KSErrorCode error = Try([&] { job.Run(); });
    EXPECT_EQ(error, stop == kErrUserCanceled ? kNoError : stop);
    EXPECT_EQ(drawn_cancelled, stop == kErrUserCanceled ? 1 : 0);
    EXPECT_EQ(job.output.find("%%Page: 2"), std::string::npos) << std::hex << stop;
  }
}

// A part of the page asked for prints alone, on a sheet of its size, clipped to it; an empty
// part prints nothing of the page.
TEST_F(DocumentTest, PrintsThePartOfThePageAskedFor) {
  const PDDoc doc = Open(TwoPages());
  Job whole(doc);
  whole.range = {0, 0, kPDPrintAllPages};
  whole.Run();
  KSFixedRect part = Rect(20, 30, 120, 230);
  Job job(doc);
  job.range = {0, 0, kPDPrintAllPages};
  job.settings.pageRect = &part;
  job.Run();
  EXPECT_TRUE(std::regex_search(job.output, std::regex("%%PageBoundingBox: 0 0 100 200")))
      << job.output.substr(0, 2000);
  const std::string body = job.output.substr(job.output.find("%%EndPageSetup"));
  EXPECT_NE(body.find("0 0 100 200 re W n"), std::string::npos) << body.substr(0, 400);
  // The part's corner is the sheet's: the square at (10, 10) moves left by 20 and down by 30.
  EXPECT_NE(body.find("-10 -20 m 40 -20 l"), std::string::npos);

  KSFixedRect empty = Rect(120, 30, 20, 230);
  Job nothing(doc);
  nothing.range = {0, 0, kPDPrintAllPages};
  nothing.settings.pageRect = &empty;
  nothing.Run();
  EXPECT_EQ(nothing.output.find("0 0 1 setcolor"), std::string::npos);
  EXPECT_NE(whole.output.find("0 0 1 setcolor"), std::string::npos);
}

// While a sheet is drawn, the settings' page rectangle is the part of the page that the sheet
// shows: what the session draws, within the crop box and the part the job asks for. The page is
// clipped to it, and the job's own rectangle comes back afterwards.
TEST_F(DocumentTest, TheSheetDrawsThePartOfThePageThatItShows) {
  // A page of 1100 by 550, which tiles onto two sheets 600 wide.
  const PDDoc wide = Open(OnePagePdf("/MediaBox[0 0 1100 550]", "0 0 1 rg 1000 450 100 100 re f"));
  const PDDoc doc = Open(TwoPages());
  struct Seen : Job {
    using Job::Job;
    std::vector<std::optional<std::array<double, 4>>> parts;
  };
  PDPrintPageLayout layout{};
  layout.paperWidth = 600;
  layout.paperHeight = 800;
  layout.tileScale = 1.0;
  KSFixedRect beyond = Rect(-50, -40, 120, 230);
  KSFixedRect inside = Rect(20, 30, 120, 230);
  using Part = std::array<double, 4>;
  const struct {
    PDDoc doc;
    KSFixedRect* asked;
    uint16_t tiling;
    std::vector<std::optional<Part>> parts;  // left, bottom, right, top, for each sheet
  } cases[] = {
      {doc, nullptr, 0, {std::nullopt}},
      {doc, &inside, 0, {Part{20, 30, 120, 230}}},
      {doc, &beyond, 0, {Part{0, 0, 120, 230}}},
      {wide, nullptr, 1, {Part{0, 0, 550, 550}, Part{550, 0, 1100, 550}}},
  };
  for (const auto& c : cases) {
    Seen job(c.doc);
    job.range = {0, 0, kPDPrintAllPages};
    job.settings.pageRect = c.asked;
    job.settings.tilingMode = c.tiling;
    if (c.tiling) job.settings.pageLayout = &layout;
    job.params.clientDraw = [](void* data, int32_t, PDPage, PDPrintParams* params) {
      const KSFixedRect* r = params->settings->pageRect;
      static_cast<Seen*>(data)->parts.push_back(
          r ? std::optional<Part>(Part{KSFixedToFloat(r->left), KSFixedToFloat(r->bottom),
                                       KSFixedToFloat(r->right), KSFixedToFloat(r->top)})
            : std::nullopt);
    };
    job.Run();
    ASSERT_EQ(job.parts.size(), c.parts.size()) << c.tiling;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(job.parts[i].has_value(), c.parts[i].has_value()) << i;
      if (!c.parts[i] || !job.parts[i]) continue;
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR((*job.parts[i])[k], (*c.parts[i])[k], 0.01) << i;
    }
    EXPECT_EQ(job.settings.pageRect, c.asked);
  }
  // A part reaching past the crop box is placed as it is asked for, and cut at the crop box,
  // which stands 50 and 40 points into the sheet.
  Job cut(doc);
  cut.range = {0, 0, kPDPrintAllPages};
  cut.settings.pageRect = &beyond;
  cut.Run();
  EXPECT_TRUE(std::regex_search(cut.output, std::regex("%%PageBoundingBox: 0 0 170 270")));
  EXPECT_NE(cut.output.find("50 40 m 170 40 l 170 270 l 50 270 l h \nW n"), std::string::npos)
      << cut.output.substr(cut.output.find("%%EndPageSetup"), 600);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The page procedure is told, at each event, the page that the job stood at when the event came:
// the event that begins the second page still reports the first, which is then done.
TEST_F(DocumentTest, ThePageProcedureHearsThePageThatEachEventFinds) {
  const PDDoc doc = Open(TwoPages());
  HeardPrinting heard;
  static std::vector<std::string>* lines;
  lines = &heard.heard;
  Job job(doc);
  job.params.pageDone = [](int32_t page, PDPrintParams*) {
    lines->push_back("proc " + std::to_string(page));
  };
  EXPECT_EQ(job.Run(), 2);
  const std::vector<std::string>& all = heard.heard;
  const auto second = std::ranges::find(all, "page 1");
  ASSERT_NE(second, all.end());
  ASSERT_NE(second + 1, all.end());
  EXPECT_EQ(second[1], "proc 0");
  EXPECT_EQ(std::ranges::count(all.begin(), second, "proc 1"), 0);
  const auto last = std::find_if(all.rbegin(), all.rend(),
                                 [](const std::string& line) { return line.starts_with("proc"); });
  ASSERT_NE(last, all.rend());
  EXPECT_EQ(*last, "proc 1");
  EXPECT_EQ(all.back(), "end 0");
}

// A layer context that the settings give is the one that the job draws with: what its host
// changes in it while the job runs shows on the pages printed after the change.
TEST_F(DocumentTest, TheGivenLayerContextIsTheOneThatDrawsThePages) {
  const std::string content = "/OC /L BDC 0 0 1 rg 10 10 50 50 re f EMC";
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R]/D<</ON[6 0 R]>>>>>>",
                    "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R"
                    "/Resources<</Properties<</L 6 0 R>>>>>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R"
                    "/Resources<</Properties<</L 6 0 R>>>>>>",
                    StreamObject("", content), "<</Type/OCG/Name(L)>>"}));
  static PDOCContext given;
  static PDOCG layer;
  given = PDOCContextMakeCopy(PDDocGetOCContext(doc));
  layer = PDOCGGetFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(doc), 6));
  PDOCGSetCurrentState(layer, given, false);
  const Listener turn_on(
      kPDDocWillPrintPage,
      [](PDDoc, int32_t page, void*, void*) {
        if (page == 1) PDOCGSetCurrentState(layer, given, true);
      },
      nullptr);
  Job job(doc);
  job.settings.ocContext = given;
  EXPECT_EQ(job.Run(), 2);
  const size_t second = job.output.find("%%Page: 2 2");
  ASSERT_NE(second, std::string::npos);
  const size_t first = job.output.find("%%Page: 1 1");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(job.output.substr(first, second - first).find("0 0 1 setcolor"), std::string::npos);
  EXPECT_NE(job.output.find("0 0 1 setcolor", second), std::string::npos);
  // The job has given back what it held: the host's context is the host's to free.
  EXPECT_TRUE(PDOCGGetCurrentState(layer, given));
  PDOCContextFree(given);
}

// An error in the event loop stops the job: the document hears of it, the host gets it, and the
// log says where it was caught.
TEST_F(DocumentTest, AnErrorInTheEventLoopIsLoggedAndRaised) {
  const PDDoc doc = Open(TwoPages());
  HeardPrinting heard;
  Job job(doc);
  job.params.pageDone = [](int32_t, PDPrintParams*) { Raise(kErrBadParameter); };
  testing::internal::CaptureStderr();
  const KSErrorCode error = job.Print();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, kErrBadParameter);
  EXPECT_EQ(heard.heard.back(), "end " + std::to_string(static_cast<int32_t>(kErrBadParameter)));
  EXPECT_TRUE(std::regex_search(
      log, std::regex("HANDLER page_loop\\.cpp line [0-9]+ \\(err 0x40000003\\)\n")))
      << log;
}

}  // namespace
}  // namespace zolf::test
