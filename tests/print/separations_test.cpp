// Separations: a page's inks, and its plates as EPS, each the gray of one ink.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "codecs/flate/flate.h"
#include "document/fixtures.h"
#include "print/separations/separations.h"
#include "print/trapping.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "support/standard_names.h"
#include "zolf/atom.h"
#include "zolf/draw.h"
#include "zolf/layer_context.h"
#include "zolf/layers.h"
#include "zolf/memory.h"
#include "zolf/print.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

// Cyan on the left half; an orange spot over the whole page overprints it, knocking nothing out.
std::string SpotPage() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 50]/Contents 4 0 R"
       "/Resources<</ColorSpace<</Orange[/Separation/Orange/DeviceCMYK 5 0 R]>>"
       "/ExtGState<</Over<</OP true/op true/OPM 1>>>>>>>>",
       StreamObject("", "1 0 0 0 k 0 0 50 50 re f /Over gs /Orange cs 1 scn 0 0 100 50 re f"),
       "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.5 1 0]/N 1>>"});
}

int32_t Collect(char* data, int32_t count, void* out) {
  static_cast<std::string*>(out)->append(data, static_cast<size_t>(count));
  return count;
}

struct Plates {
  std::vector<std::string> eps;
  std::vector<PDSeparationPlate> plates;
  std::vector<PDSeparationPlate*> pointers;
  std::vector<KSStm> streams;

  explicit Plates(std::initializer_list<const char*> inks) : eps(inks.size()) {
    for (const char* ink : inks) {
      plates.push_back({.size = sizeof(PDSeparationPlate), .Colorant = KSAtomFromString(ink)});
    }
    for (size_t i = 0; i < plates.size(); ++i) {
      streams.push_back(KSProcStmWrOpen(Collect, nullptr, &eps[i]));
      plates[i].outputStream = streams[i];
      pointers.push_back(&plates[i]);
    }
  }
  ~Plates() { Close(); }
  void Close() {
    for (KSStm& s : streams) {
      if (s) KSStmClose(std::exchange(s, nullptr));
    }
  }
  PDSeparationSpec Spec() {
    PDSeparationSpec spec{};
    spec.size = sizeof spec;
    spec.plateCount = static_cast<uint32_t>(plates.size());
    spec.plates = pointers.data();
    return spec;
  }
};

// The gray of the left and the right half of a plate's image, which the plate's job writes in
// binary, compressed only from level 3.
std::pair<int, int> Halves(const std::string& eps) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(eps, m, std::regex("/Width (\\d+) /Height (\\d+)")));
  std::smatch data;
  EXPECT_TRUE(
      std::regex_search(eps, data, std::regex("(/FlateDecode|null) (\\d+) /image load ZIm\n")));
  const std::string stored =
      eps.substr(size_t(data.position(0) + data.length(0)), std::stoull(data[2]));
  Bytes gray;
  if (data[1] == "/FlateDecode") {
    EXPECT_EQ(Inflate(AsBytes(stored), gray), kNoError);
  } else {
    gray.assign(stored.begin(), stored.end());
  }
  const int width = std::stoi(m[1]);
  return {gray[size_t(width) * 10 + 10], gray[size_t(width) * 10 + width - 10]};
}

TEST_F(DocumentTest, PlatesShowEachInkAsGrayWhereItPrints) {
  const PDDoc doc = Open(SpotPage());
  const PDPage page = PDDocAcquirePage(doc, 0);
  const Vector<String> inks = print::PageInks(page);
  EXPECT_EQ(inks, (Vector<String>{"Cyan", "Magenta", "Yellow", "Black", "Orange"}));

  Plates p({"Cyan", "Magenta", "Orange", "Silver", "Black"});
  p.plates[4].EmitState = 1;  // not this one
  PDSeparationSpec spec = p.Spec();
  spec.psLevel = 3;
  PDPageMakeSeparations(page, &spec);
  p.Close();
  for (const size_t i : {0, 2}) {
    EXPECT_EQ(p.eps[i].rfind(WithStandardNames("{eps}\n"), 0), 0u);
    EXPECT_NE(p.eps[i].find("%%BoundingBox: 0 0 100 50\n"), std::string::npos);
    // A plate prints at the settings' default level, whatever level the record asks of a job.
    EXPECT_NE(p.eps[i].find("%%LanguageLevel: 2\n"), std::string::npos);
    EXPECT_NE(p.eps[i].find("%%EOF"), std::string::npos);
  }
  EXPECT_EQ(Halves(p.eps[0]), std::make_pair(0, 255));  // cyan stays under the overprint
  EXPECT_EQ(Halves(p.eps[2]), std::make_pair(0, 0));
  // No magenta anywhere and an ink the page does not take: blank plates; a plate not asked for
  // is not written.
  EXPECT_EQ(Halves(p.eps[1]), std::make_pair(255, 255));
  EXPECT_EQ(Halves(p.eps[3]), std::make_pair(255, 255));
  EXPECT_TRUE(p.eps[4].empty());
  PDPageRelease(page);
}

TEST_F(DocumentTest, AHugePageMakesCoarserPlatesWithinTheLimit) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 14400 14400]", "0 0 0 1 k 0 0 7200 14400 re f"));
  const PDPage page = PDDocAcquirePage(doc, 0);
  Plates p({"Black"});
  const PDSeparationSpec spec = p.Spec();
  PDPageMakeSeparations(page, &spec);
  p.Close();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(p.eps[0], m, std::regex("/Width (\\d+) /Height (\\d+)")));
  const int64_t width = std::stoll(m[1]), height = std::stoll(m[2]);
  EXPECT_LE(width * height * 4, limits::kPlateBytes);
  EXPECT_EQ(Halves(p.eps[0]), std::make_pair(0, 255));
  PDPageRelease(page);
}

// A spot plate that converts its ink to process prints nothing of its own: the ink goes onto
// the process plates through its alternate (orange is half magenta and full yellow).
TEST_F(DocumentTest, ASpotConvertedToProcessPrintsOnTheProcessPlates) {
  const PDDoc doc = Open(SpotPage());
  const PDPage page = PDDocAcquirePage(doc, 0);
  Plates p({"Yellow", "Magenta", "Orange"});
  p.plates[2].EmitState = kPDInkConvertToProcess;
  const PDSeparationSpec spec = p.Spec();
  PDPageMakeSeparations(page, &spec);
  p.Close();
  const auto [yellow_left, yellow_right] = Halves(p.eps[0]);
  EXPECT_LT(yellow_left, 40);
  EXPECT_LT(yellow_right, 40);
  const auto [magenta_left, magenta_right] = Halves(p.eps[1]);
  EXPECT_GT(magenta_right, 60);
  EXPECT_LT(magenta_right, 200);
  EXPECT_TRUE(p.eps[2].empty());
  PDPageRelease(page);
}

// The first plate that cannot be written ends the operation with its error; the plates before
// it stay written and those after it are not printed.
TEST_F(DocumentTest, APlateThatFailsEndsTheSeparations) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 100 50]", "0.5 0.5 0.5 0.5 k 0 0 50 50 re f"));
  const PDPage page = PDDocAcquirePage(doc, 0);
  Plates p({"Cyan", "Magenta", "Black"});
  KSStm failing =
      KSProcStmWrOpen([](char*, int32_t, void*) { return int32_t{-1}; }, nullptr, nullptr);
  p.plates[1].outputStream = failing;
  const PDSeparationSpec spec = p.Spec();
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrCosWrite, PDPageMakeSeparations(page, &spec));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("HANDLER make_separations.cpp line "),
            std::string::npos);
  KSStmClose(failing);
  p.Close();
  EXPECT_NE(p.eps[0].find("%%EOF"), std::string::npos);
  EXPECT_TRUE(p.eps[2].empty());
  PDPageRelease(page);
}

// The plates' states for a page: the leading process inks print only where they printed and the
// page uses them, a process ink after another ink keeps printing, a process ink's state in the
// caller's list is the one of its four process entries, a spot ink prints unless the page leaves
// it unused or the list skips it; a spot converted to process keeps its state.
TEST_F(DocumentTest, PageInksSkipThePlatesThatThePageLeavesUnused) {
  const PDDoc doc = Open(SpotPage());
  const PDPage page = PDDocAcquirePage(doc, 0);
  struct Case {
    const char* ink;
    uint8_t state, after, was_printing;
  };
  const Case cases[] = {
      {"Cyan", 0, 0, 1},   {"Magenta", 0, 1, 1}, {"Yellow", 1, 1, 0}, {"Orange", 0, 0, 1},
      {"Silver", 0, 1, 1}, {"Black", 0, 0, 1},   {"Cyan", 1, 0, 0},   {"Gold", 2, 2, 0},
  };
  Plates p({"Cyan", "Magenta", "Yellow", "Orange", "Silver", "Black", "Cyan", "Gold"});
  for (size_t i = 0; i < std::size(cases); ++i) p.plates[i].EmitState = cases[i].state;
  const print::InkState second[] = {{"Cyan", 0},   {"Magenta", 0}, {"Yellow", 1}, {"Black", 0},
                                    {"Orange", 0}, {"Silver", 0},  {"Gold", 2}};
  print::UpdatePageInks(page, p.Spec(), second);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.plates[i].EmitState, cases[i].after);
    EXPECT_EQ(p.plates[i].wasPrinting, cases[i].was_printing);
  }
  // The list skips a process ink by its process entry, and a spot by its name.
  Plates q({"Magenta", "Cyan", "Orange"});
  const print::InkState skips[] = {
      {"Cyan", 1}, {"Magenta", 0}, {"Yellow", 0}, {"Black", 0}, {"Orange", 1}};
  print::UpdatePageInks(page, q.Spec(), skips);
  EXPECT_EQ(q.plates[0].EmitState, 1);
  EXPECT_EQ(q.plates[1].EmitState, 1);
  EXPECT_EQ(q.plates[2].EmitState, 1);
  // A spot plate that prints as a process ink makes that ink used, even one that the caller
  // skips: the list's skip keeps it from printing.
  Plates r({"Magenta", "Bronze"});
  r.plates[1].EmitState = 1;
  r.plates[1].Alias = KSAtomFromString("Magenta");
  print::UpdatePageInks(page, r.Spec(), print::SecondInkList(r.Spec()));
  EXPECT_EQ(r.plates[0].EmitState, 0);
  EXPECT_EQ(r.plates[1].EmitState, 1);
  p.Close();
  q.Close();
  r.Close();
  PDPageRelease(page);
}

// A page painted only in a spot ink writes each process plate all the same, blank, wherever the
// plate stands in the record.
TEST_F(DocumentTest, SeparationsWriteABlankPlateOfAnInkThePageLeavesUnused) {
  const PDDoc doc = Open(
      OnePagePdf("/MediaBox[0 0 100 "
                 "50]/Resources<</ColorSpace<</Orange[/Separation/Orange/DeviceCMYK 5 0 R]>>>>",
                 "/Orange cs 1 scn 0 0 100 50 re f",
                 {"<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.5 1 0]/N 1>>"}));
  const PDPage page = PDDocAcquirePage(doc, 0);
  Plates p({"Cyan", "Magenta", "Yellow", "Black", "Orange"});
  const PDSeparationSpec spec = p.Spec();
  PDPageMakeSeparations(page, &spec);
  p.Close();
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(p.eps[i].find("%%EOF"), std::string::npos);
    EXPECT_EQ(Halves(p.eps[i]), std::make_pair(255, 255));
  }
  EXPECT_EQ(Halves(p.eps[4]), std::make_pair(0, 0));
  Plates q({"Orange", "Cyan"});
  const PDSeparationSpec after = q.Spec();
  PDPageMakeSeparations(page, &after);
  q.Close();
  EXPECT_NE(q.eps[1].find("%%EOF"), std::string::npos);
  EXPECT_EQ(Halves(q.eps[1]), std::make_pair(255, 255));
  PDPageRelease(page);
}

// A job of the document's first page under `spec`, separated by the device or on the host, gray RGB
// printed on black alone when asked.
std::string PrintSeparated(PDDoc doc, PDSeparationSpec& spec, bool in_rip,
                           bool rgb_gray_to_black = false) {
  PDPrintPageRange range{0, 0, kPDPrintAllPages};
  PDPrintSettings settings{};
  settings.size = sizeof settings;
  settings.ranges = &range;
  settings.numRanges = 1;
  settings.psLevel = 2;
  settings.scale = 100;
  settings.binaryOutput = 1;
  settings.printPageContent = 1;
  settings.separationsInRIP = in_rip;
  settings.rgbGrayToBlack = rgb_gray_to_black;
  std::string output;
  PDPrintParams params{};
  params.size = sizeof params;
  params.doc = doc;
  params.settings = &settings;
  params.separation = &spec;
  params.outputStream = KSProcStmWrOpen(Collect, nullptr, &output);
  EXPECT_EQ(PDDocPrintPages(&params), 1);
  KSStmClose(params.outputStream);
  return output;
}

// A job separated on the host that asks for gray RGB on black prints such a gray on the black
// plate alone; without the switch it prints on every process plate.
TEST_F(DocumentTest, HostPlatesPrintGrayRgbOnBlackWhenAsked) {
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 100 50]", "0.5 0.5 0.5 rg 0 0 50 50 re f"));
  for (const bool black : {false, true}) {
    Plates p({"Cyan", "Black"});
    PDSeparationSpec spec = p.Spec();
    const std::string output = PrintSeparated(doc, spec, false, black);
    const size_t second = output.find("%%Page: 1 2\n");
    ASSERT_NE(second, std::string::npos);
    const auto [cyan_gray, cyan_white] = Halves(output.substr(0, second));
    const auto [black_gray, black_white] = Halves(output.substr(second));
    EXPECT_EQ(cyan_white, 255);
    EXPECT_EQ(black_white, 255);
    if (black) {
      EXPECT_EQ(cyan_gray, 255);
      EXPECT_NEAR(black_gray, 128, 2);
    } else {
      EXPECT_LT(cyan_gray, 200);
    }
  }
}

// Cyan on the left half; on the right an orange spot in layer L, which the document shows.
std::string LayerPage(bool shown = true) {
  return MakePdf(
      {std::string("<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R]/D<<") +
           (shown ? "/ON" : "/OFF") + "[6 0 R]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 50]/Contents 4 0 R"
       "/Resources<</ColorSpace<</Orange[/Separation/Orange/DeviceCMYK 5 0 R]>>"
       "/Properties<</L 6 0 R>>>>>>",
       StreamObject("", "1 0 0 0 k 0 0 50 50 re f /OC /L BDC /Orange cs 1 scn 50 0 50 50 re f EMC"),
       "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.5 1 0]/N 1>>", "<</Type/OCG/Name(L)>>"});
}

// A copy of the document's layer context in which its first layer is shown or hidden; null when
// the document has no layer.
PDOCContext ContextWithLayer(PDDoc doc, bool shown) {
  PDOCG* groups = PDDocGetOCGs(doc);
  if (!groups || !groups[0]) {
    KSfree(groups);
    return nullptr;
  }
  const PDOCContext context = PDOCContextMakeCopy(PDDocGetOCContext(doc));
  PDOCGSetCurrentState(groups[0], context, shown);
  KSfree(groups);
  return context;
}

// The Cyan and Orange plates that the host makes of a page under a record with `layers`.
std::vector<std::string> CyanAndOrangePlates(PDPage page, PDOCContext layers) {
  Plates p({"Cyan", "Orange"});
  PDSeparationSpec spec = p.Spec();
  spec.ocContext = layers;
  PDPageMakeSeparations(page, &spec);
  p.Close();
  return p.eps;
}

// Separations show the layers of their record's context: an ink used only in a layer that it
// hides is left unused, and plates drawn on the host leave the layer out, a blank plate.
TEST_F(DocumentTest, SeparationsShowTheLayersOfTheirRecord) {
  const PDDoc doc = Open(LayerPage());
  const PDPage page = PDDocAcquirePage(doc, 0);
  const PDOCContext hidden = ContextWithLayer(doc, false);
  ASSERT_NE(hidden, nullptr);
  for (const PDOCContext layers : {PDOCContext{nullptr}, hidden}) {
    const bool shown = layers == nullptr;
    SCOPED_TRACE(shown);
    const std::vector<std::string> plates = CyanAndOrangePlates(page, layers);
    EXPECT_EQ(Halves(plates[0]), std::make_pair(0, 255));
    EXPECT_EQ(Halves(plates[1]), std::make_pair(255, shown ? 0 : 255));

    // A device that separates is told that the page leaves the hidden ink out.
    Plates device({"Cyan", "Magenta", "Yellow", "Black", "Orange"});
    PDSeparationSpec on_device = device.Spec();
    on_device.ocContext = layers;
    const std::string ps = PrintSeparated(doc, on_device, true);
    const size_t setup = ps.find("%%BeginPageSetup");
    ASSERT_NE(setup, std::string::npos);
    const std::string page_setup = ps.substr(setup, ps.find("%%EndPageSetup", setup) - setup);
    const std::string order = shown ? "[/Cyan /Orange ]" : "[/Cyan ]";
    EXPECT_NE(page_setup.find("<< /SeparationOrder " + order + " >> setpagedevice"),
              std::string::npos);

    // A job separated on the host prints the orange plate without what the layer paints.
    Plates host({"Orange"});
    PDSeparationSpec on_host = host.Spec();
    on_host.ocContext = layers;
    EXPECT_EQ(Halves(PrintSeparated(doc, on_host, false)), std::make_pair(255, shown ? 0 : 255));
  }
  PDOCContextFree(hidden);
  PDPageRelease(page);

  // A record that shows a layer the document hides draws what the layer paints on its plate.
  const PDDoc hiding = Open(LayerPage(false));
  const PDPage hiding_page = PDDocAcquirePage(hiding, 0);
  const PDOCContext showing = ContextWithLayer(hiding, true);
  ASSERT_NE(showing, nullptr);
  const std::vector<std::string> plates = CyanAndOrangePlates(hiding_page, showing);
  EXPECT_EQ(Halves(plates[0]), std::make_pair(0, 255));
  ASSERT_FALSE(plates[1].empty());
  EXPECT_EQ(Halves(plates[1]), std::make_pair(255, 0));
  PDOCContextFree(showing);
  PDPageRelease(hiding_page);
}

TEST_F(DocumentTest, SeparationsRefuseRecordsWithoutPlatesOrStreams) {
  const PDDoc doc = Open(SpotPage());
  const PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_RAISES(kErrBadParameter, PDPageMakeSeparations(page, nullptr));
  PDSeparationSpec spec{};
  spec.size = sizeof spec;
  spec.plateCount = 2;
  EXPECT_RAISES(kErrBadParameter, PDPageMakeSeparations(page, &spec));
  PDSeparationPlate plate{.size = sizeof plate, .Colorant = KSAtomFromString("Cyan")};
  PDSeparationPlate* plates[] = {&plate};
  spec.plateCount = 1;
  spec.plates = plates;
  EXPECT_RAISES(kErrBadParameter, PDPageMakeSeparations(page, &spec));
  PDPageRelease(page);
}

}  // namespace
}  // namespace zolf::test
