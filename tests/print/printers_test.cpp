// Printers of description files: reading them, the spooler's answers, the driver tests, the
// DEVNAMES block, and whole jobs to a raster and a PostScript printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

#include "color/catalog.h"
#include "document/fixtures.h"
#include "document/pages/page.h"
#include "document/security/permissions.h"
#include "fonts/font.h"
#include "fonts/printing/conversion.h"
#include "heard_printing.h"
#include "io/files/path_name.h"
#include "io/plain_files.h"
#include "layers/visibility.h"
#include "metadata/document_xmp.h"
#include "postscript_job.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "print/separations/gathering.h"
#include "print/separations/separations.h"
#include "print/windows/driver_quirks.h"
#include "print/windows/font_settings.h"
#include "print/windows/gdi_record.h"
#include "print/windows/gdi_session.h"
#include "print/windows/print_to_dc.h"
#include "print/windows/printer_state.h"
#include "print/windows/printers.h"
#include "print/windows/spooler.h"
#include "runtime/error.h"
#include "runtime/setup.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "support/standard_names.h"
#include "values/encoding/unicode.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/layer_context.h"
#include "zolf/layers.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/permissions.h"
#include "zolf/print.h"

namespace zolf::test {
namespace {

using print::PrinterDescription;

PDPrintSettings DefaultSettings() {
  PDPrintSettings settings;
  print::SetDefaults(settings);
  return settings;
}

// The default settings, with the page keeping its media or not.
PDPrintSettings KeepingMedia(bool keep) {
  PDPrintSettings settings = DefaultSettings();
  settings.keepMedia = keep;
  return settings;
}

TEST(Printers, ReadTheirKeysInAnyOrderAndRefuseValuesThatDoNotRead) {
  const PrinterDescription p = print::ReadPrinterDescription(
      "office",
      "# a comment\n dpi = 150 300\nmodel = Zolf Phaser 740\npassthrough = yes\n"
      "physical size = 1275 3300\nprintable size = 1200 3200\nprintable offset = 30 40\n"
      "planes = 4\ncopies = 3\ncollation = yes\nduplex = no\ncolor = no\n"
      "private bytes = 53 57 46 58\nspool file = /tmp/x.ps\nwhatever = 12\n");
  EXPECT_EQ(p.name, "office");
  EXPECT_EQ(p.model, "Zolf Phaser 740");
  EXPECT_TRUE(p.device.postscript);
  EXPECT_EQ(p.device.dpi_x, 150);
  EXPECT_EQ(p.device.dpi_y, 300);
  EXPECT_EQ(p.device.offset_y, 40);
  EXPECT_EQ(p.device.planes, 4);
  EXPECT_EQ(p.copies, 3);
  EXPECT_TRUE(p.collation);
  EXPECT_EQ(p.color, 1);
  EXPECT_EQ(p.private_bytes.size(), 4u);
  EXPECT_EQ(p.spool_file, "/tmp/x.ps");
  EXPECT_EQ(print::ReadPrinterDescription("bare", "").model, "bare");

  for (const char* bad :
       {"dpi = many\n", "physical size = 10\n", "passthrough = maybe\n", "copies = 0\n",
        "private bytes = 5\n", "no equals sign\n", "scale = 99999\n"}) {
    EXPECT_NE(Try([&] { print::ReadPrinterDescription("p", bad); }), kNoError) << bad;
  }
}

// A device mode with private bytes after it.
struct ModeWithBytes {
  ZolfDevModeW mode{};
  uint8_t bytes[32]{};

  ModeWithBytes(int16_t tt_option, std::initializer_list<std::pair<size_t, std::string>> texts) {
    mode.size = sizeof mode;
    mode.ttOption = tt_option;
    size_t extra = 0;
    for (const auto& [at, text] : texts) {
      std::memcpy(bytes + at, text.data(), text.size());
      extra = std::max(extra, at + text.size());
    }
    mode.driverExtra = static_cast<uint16_t>(extra);
  }
};

TEST(Printers, DriverTestsReadTheModelAndThePrivateBytes) {
  const std::string xerox_wide = std::string("X\0e\0r\0o\0x\0", 10);
  const struct {
    const char16_t* model;
    ModeWithBytes mode;
    bool fax, xerox, phaser;
  } kCases[] = {
      {u"WinFax Pro", {2, {}}, true, false, false},
      {u"WinFax Photo", {2, {}}, false, false, false},
      {u"Generic", {2, {{0, "SWFX"}}}, true, false, false},
      {u"Generic", {2, {{10, "WinFax"}}}, true, false, false},
      {u"Generic", {2, {{10, "WinFax"}, {18, "Photo"}}}, false, false, false},
      {u"Generic", {4, {{4, xerox_wide}}}, false, true, false},
      {u"Generic", {2, {{4, xerox_wide}}}, false, false, false},  // not as outlines
      {u"Xerox Phaser 740 PS", {2, {}}, false, false, true},
      {u"Xerox DocuPrint N2125", {2, {}}, false, false, true},
      {u"Xerox DocuPrint N17", {2, {}}, false, false, false},
  };
  for (const auto& c : kCases) {
    const print::DriverFacts facts{c.model, &c.mode.mode};
    SCOPED_TRACE(Utf16ToUtf8(c.model).c_str());
    EXPECT_EQ(print::IsFaxDriver(facts), c.fax);
    EXPECT_EQ(print::IsXeroxDriver(facts), c.xerox);
    EXPECT_EQ(print::IsPhaserOrDocuPrint(facts), c.phaser);
  }
  const ModeWithBytes plain(2, {});
  const print::DriverFacts color{u"Laser", &plain.mode};
  EXPECT_EQ(print::PrinterColorFamily(color, 3, 8), 1);
  EXPECT_EQ(print::PrinterColorFamily(color, 4, 8), 2);
  EXPECT_EQ(print::PrinterColorFamily(color, 1, 1), 0);
  EXPECT_EQ(print::PrinterColorFamily({u"Color Laser", &plain.mode}, 1, 1), 1);
  EXPECT_EQ(print::PrinterColorFamily({u"WinFax", &plain.mode}, 3, 8), 1);
  EXPECT_EQ(print::PrinterColorFamily(color, 2, 8), std::nullopt);
}

TEST(Printers, ProfileIntegersFollowTheRulesOfIniFiles) {
  constexpr std::string_view kIni =
      "[Other]\nT1ToTTDisabled=7\n; a comment\n[winfntsvr]\n  t1tottdisabled = 12abc \n"
      "Negative=-4\nWord=yes\n[WinFntSvr]\nLater=1\n";
  const struct {
    std::string_view key;
    uint32_t want;
  } kCases[] = {{"T1ToTTDisabled", 12}, {"Negative", 0}, {"Word", 0}, {"Later", 9}, {"None", 9}};
  for (const auto& c : kCases) {
    EXPECT_EQ(print::ProfileInt(kIni, "WinFntSvr", c.key, 9), c.want) << c.key;
  }
  EXPECT_EQ(print::ProfileInt("", "WinFntSvr", "T1ToTTDisabled", 0), 0u);
}

TEST(Printers, DevNamesHoldTheNamesAfterTheirOffsets) {
  const print::DevNames names(u"P", u"D", u"O");
  EXPECT_EQ(names.size(), 22u);
  EXPECT_EQ(names.block()->driverOffset, 5);
  EXPECT_EQ(names.block()->deviceOffset, 7);
  EXPECT_EQ(names.block()->outputOffset, 9);
  EXPECT_EQ(names.block()->defaultFlag, 0);
  EXPECT_EQ(names.device(), u"P");
  EXPECT_EQ(names.driver(), u"D");
  EXPECT_EQ(names.output(), u"O");
  // The platform's memory failures reach the host as the library's own.
  EXPECT_EQ(Try([] { throw print::QTXException("CreateDEVNAMES: No memory."); }), kErrNoMemory);
  EXPECT_STREQ(print::QTXException("SetPageParams: No memory.").what(),
               "SetPageParams: No memory.");
}

// A PostScript printer of a 72-point square page at 72 dpi whose jobs go to `spool`.
std::string SquarePostScriptPrinter(const std::string& spool);

std::string TwoColours() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 5 0 R>>", "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
       StreamObject("", "1 0 0 rg 0 0 72 72 re f"), StreamObject("", "0 0 1 rg 0 0 72 72 re f")});
}

// Printers in a resource folder of the thread while it lives.
class PrinterTest : public DocumentTest {
 protected:
  PrinterTest() {
    ThreadSlot<ThreadSetup>().resource_folders.insert(
        ThreadSlot<ThreadSetup>().resource_folders.begin(),
        ResourceFolder{String(printers_.path())});
    std::filesystem::create_directory(printers_ / "Printers");
  }
  ~PrinterTest() override {
    auto& folders = ThreadSlot<ThreadSetup>().resource_folders;
    folders.erase(folders.begin());
  }
  void AddPrinter(const std::string& name, const std::string& text) {
    std::ofstream(printers_ / ("Printers/" + name + ".printer")) << text;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  ZolfPrintDocParams Params(const char* printer) {
    ZolfPrintDocParams p{};
    p.size = sizeof p;
    p.deviceName = printer;
    p.firstPage = p.lastPage = -1;
    p.annots = 1;
    return p;
  }
  // Adds a square PostScript printer whose jobs go to `spool`, prints the document on it and
  // gives back the job's parameters.
  ZolfPrintDocParams PrintOnSquarePrinter(PDDoc doc, const char* printer,
                                          const std::string& spool) {
    AddPrinter(printer, SquarePostScriptPrinter(spool));
    ZolfPrintDocParams p = Params(printer);
    ZolfPrintDoc(doc, &p);
    return p;
  }
  // Prints the document on the printer with the settings into the folder's out.pnm and reads it
  // back, expecting the pages printed.
  std::string PrintWith(PDDoc doc, const char* printer, PDPrintSettings& settings, uint32_t pages) {
    const std::string out = printers_ / "out.pnm";
    ZolfPrintDocParams p = Params(printer);
    p.outputFile = out.c_str();
    p.settings = &settings;
    std::filesystem::remove(out);
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, pages);
    return Read(out);
  }

  TempFolder printers_;
};

// 10 dpi: a 72-point page is 10 by 10 pixels; a pixel of margin.
constexpr char kRaster[] =
    "model = test raster\ndpi = 10\nphysical size = 10 10\nprintable size = 8 8\n"
    "printable offset = 1 1\nplanes = 3\n";
// A PostScript printer whose paper is a 72-point page, printable all over.
constexpr char kPostScript[] =
    "passthrough = yes\ndpi = 72\nphysical size = 72 72\nprintable size = 72 72\n";

// The colour of the middle of each P6 page of a stream, and whether its border is white.
std::vector<std::pair<int, bool>> Pages(const std::string& data) {
  std::vector<std::pair<int, bool>> pages;
  const std::string header = "P6\n10 10\n255\n";
  for (size_t at = 0; (at = data.find(header, at)) != data.npos;) {
    const auto pixel = [&](int x, int y) {
      return static_cast<uint8_t>(data[at + header.size() + (size_t(y) * 10 + x) * 3 + 2]);
    };
    bool white = true;
    for (int i = 0; i < 10; ++i) white &= pixel(i, 0) == 255 && pixel(0, i) == 255;
    pages.emplace_back(pixel(5, 5), white);
    at += header.size() + 300;
  }
  return pages;
}

TEST_F(PrinterTest, ARasterPrinterWritesEachPageAsAnAnymapOfThePaper) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(TwoColours());
  ZolfPrintDocParams p = Params("raster");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
  // Red has no blue, blue has it all; the margin stays white.
  const std::vector<std::pair<int, bool>> one = {{0, true}, {255, true}};
  EXPECT_EQ(Pages(Read(out)), one);

  // Two copies, collated; the file is made anew.
  p.copyCount = 2;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 4u);
  const std::vector<std::pair<int, bool>> two = {{0, true}, {255, true}, {0, true}, {255, true}};
  EXPECT_EQ(Pages(Read(out)), two);

  p.copyCount = 40000;
  EXPECT_RAISES(kErrNumberOutOfRange, ZolfPrintDoc(doc, &p));

  // A printer whose description no device can hold prints nothing, which is no error.
  AddPrinter("deep", std::string(kRaster) + "bits per pixel = 24\n");
  ZolfPrintDocParams deep = Params("deep");
  deep.outputFile = out.c_str();
  EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &deep); }), kNoError);
  EXPECT_EQ(deep.pagesPrinted, 0u);

  // A failure in the job is logged by its number alone; the print raises it with its system.
  p.copyCount = 1;
  p.cancelProc = [](PDDoc, void*, void*) -> KSBool { Raise(0x200D0005); };
  EXPECT_RAISES(0x400D0005, ZolfPrintDoc(doc, &p));
  ASSERT_EQ(PDDocErrLogCount(doc), 1);
  KSErrorCode logged = kNoError;
  char text[80];
  PDDocErrLogGet(doc, 0, &logged, text, sizeof text);
  EXPECT_EQ(logged, 0x40000005u);
}

// The print holds its document: a client that closes the document from the job's cancel
// procedure gives up its own hold, and every page still prints.
TEST_F(PrinterTest, APrintHoldsItsDocumentWhileItRuns) {
  AddPrinter("raster", kRaster);
  ZolfPrintDocParams p = Params("raster");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  p.cancelProc = [](PDDoc doc, void* data, void*) -> KSBool {
    if (!std::exchange(*static_cast<bool*>(data), true)) PDDocClose(doc);
    return false;
  };
  bool closed = false;
  p.cancelData = &closed;
  ZolfPrintDoc(Open(TwoColours()), &p);
  EXPECT_TRUE(closed);
  EXPECT_EQ(p.pagesPrinted, 2u);
  EXPECT_EQ(Pages(Read(out)).size(), 2u);
}

// Each page drawn on a raster printer is reported once it is drawn, with how its drawing ended,
// between the job's announcement and its end.
TEST_F(PrinterTest, ARasterPrinterReportsEachPageItDrew) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(TwoColours());
  const HeardPrinting printing;
  ZolfPrintDocParams p = Params("raster");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(printing.heard, (std::vector<std::string>{"doc", "pages 0-1", "page 0", "done 0 0",
                                                      "page 1", "done 1 0", "end 0"}));
}

// A printer's job that fails is reported by the document's log: the first problem logged while
// printing is what the caller hears, here a page's drawing before the job's own failure.
TEST_F(PrinterTest, APrintersFailureIsReportedByTheDocumentsLog) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                                  "<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]/MediaBox[0 0 72 72]>>",
                                  "<</Type/Page/Parent 2 0 R/Contents 5 0 R>>",
                                  "<</Type/Page/Parent 2 0 R/Contents 5 0 R>>",
                                  StreamObject("", "1 0 0 rg 0 0 72 72 re f /Absent Do")}));
  ZolfPrintDocParams p = Params("raster");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  static int asked = 0;
  asked = 0;
  // The job fails once its first page is drawn.
  p.cancelProc = [](PDDoc, void*, void*) -> KSBool {
    if (++asked == 2) Raise(0x200D0005);
    return false;
  };
  const KSErrorCode error = Try([&] { ZolfPrintDoc(doc, &p); });
  ASSERT_EQ(PDDocErrLogCount(doc), 2);
  EXPECT_NE(LoggedAt(doc, 0).code, 0x40000005u);
  EXPECT_EQ(LoggedAt(doc, 1).code, 0x40000005u);
  EXPECT_EQ(error, LoggedAt(doc, 0).code);
}

// Three pages whose middles differ in blue: none, half, all.
std::string ThreeBlues() {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>",
       "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>", "<</Type/Page/Parent 2 0 R/Contents 7 0 R>>",
       "<</Type/Page/Parent 2 0 R/Contents 8 0 R>>", StreamObject("", "1 0 0 rg 0 0 72 72 re f"),
       StreamObject("", "0 0 0.5 rg 0 0 72 72 re f"), StreamObject("", "0 0 1 rg 0 0 72 72 re f")});
}

// A range that runs to the end, or past it, ends at the document's last page, and one that starts
// beyond the document starts at its first: in the caller's own array, on either kind of printer.
TEST_F(PrinterTest, RangesAreClampedToTheDocumentInTheCallersArray) {
  AddPrinter("raster", kRaster);
  AddPrinter("ps", kPostScript);
  const PDDoc doc = Open(ThreeBlues());
  const struct {
    std::vector<PDPrintPageRange> given, clamped;
    std::vector<int> blues;  // of the raster printer's sheets
  } kCases[] = {
      {{{1, -1, kPDPrintAllPages}}, {{1, 2, kPDPrintAllPages}}, {128, 255}},
      {{{5, -1, kPDPrintAllPages}}, {{0, 2, kPDPrintAllPages}}, {0, 128, 255}},
      {{{0, 0, kPDPrintAllPages}, {1, 1, kPDPrintAllPages}, {2, 9, kPDPrintAllPages}},
       {{0, 0, kPDPrintAllPages}, {1, 1, kPDPrintAllPages}, {2, 2, kPDPrintAllPages}},
       {0, 128, 255}},
      // Odd and even are of the page's own index; a range given backwards prints backwards.
      {{{1, 2, kPDPrintOddIndices}}, {{1, 2, kPDPrintOddIndices}}, {128}},
      {{{2, 0, kPDPrintAllPages}}, {{2, 0, kPDPrintAllPages}}, {255, 128, 0}},
  };
  const std::string out = printers_ / "out";
  for (const auto& c : kCases) {
    for (const char* printer : {"raster", "ps"}) {
      SCOPED_TRACE(std::string(printer) + " " + std::to_string(c.given.size()) + " ranges from " +
                   std::to_string(c.given[0].firstPage));
      std::vector<PDPrintPageRange> ranges = c.given;
      PDPrintSettings settings = DefaultSettings();
      settings.ranges = ranges.data();
      settings.numRanges = static_cast<int32_t>(ranges.size());
      std::filesystem::remove(out);
      ZolfPrintDocParams p = Params(printer);
      p.outputFile = out.c_str();
      p.settings = &settings;
      ZolfPrintDoc(doc, &p);
      EXPECT_EQ(p.pagesPrinted, c.blues.size());
      for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].firstPage, c.clamped[i].firstPage) << i;
        EXPECT_EQ(ranges[i].lastPage, c.clamped[i].lastPage) << i;
      }
      const std::string data = Read(out);
      if (std::string_view(printer) == "ps") {
        size_t pages = 0;
        for (size_t at = 0; (at = data.find("%%Page:", at)) != data.npos; at += 7) ++pages;
        EXPECT_EQ(pages, c.blues.size());
      } else {
        std::vector<int> blues;
        for (const auto& page : Pages(data)) blues.push_back(page.first);
        EXPECT_EQ(blues.size(), c.blues.size());
        for (size_t i = 0; i < std::min(blues.size(), c.blues.size()); ++i)
          EXPECT_NEAR(blues[i], c.blues[i], 2) << i;
      }
    }
  }
}

// A colour printer whose device mode asks for monochrome prints gray.
TEST_F(PrinterTest, AMonochromeDeviceModePrintsGray) {
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.pnm";
  for (const char* kind : {"color = no\n", "color = yes\n"}) {
    AddPrinter("raster", std::string(kRaster) + kind);
    std::filesystem::remove(out);
    ZolfPrintDocParams p = Params("raster");
    p.outputFile = out.c_str();
    ZolfPrintDoc(doc, &p);
    ASSERT_EQ(p.pagesPrinted, 2u) << kind;
    const std::string data = Read(out);
    const size_t middle = data.find("P6\n10 10\n255\n") + 13 + (5 * 10 + 5) * 3;
    ASSERT_LT(middle + 2, data.size());
    const auto red = [&](int channel) { return static_cast<uint8_t>(data[middle + channel]); };
    if (std::string_view(kind) == "color = yes\n") {
      EXPECT_EQ(red(0), 255);
      EXPECT_EQ(red(2), 0);
    } else {
      // Red's luma, on every channel.
      EXPECT_EQ(red(0), red(1)) << kind;
      EXPECT_EQ(red(1), red(2)) << kind;
      EXPECT_NEAR(red(0), 77, 3) << kind;
    }
  }
}

TEST_F(PrinterTest, AnEightBitDeviceModeNamesThePrinterAndAsksForItsCopies) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(TwoColours());
  // A short record: the fields up to the copies, and no more, are read.
  ZolfDevModeA mode{};
  std::strcpy(mode.deviceName, "raster");
  mode.size = offsetof(ZolfDevModeA, defaultSource);
  mode.fields = kZolfDMCopies;
  mode.copies = 2;
  auto* block = static_cast<uint8_t*>(std::malloc(mode.size));
  std::memcpy(block, &mode, mode.size);
  ZolfPrintDocParams p = Params(nullptr);
  p.devModeA = block;
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  std::free(block);
  const std::vector<std::pair<int, bool>> uncollated = {
      {0, true}, {0, true}, {255, true}, {255, true}};
  EXPECT_EQ(Pages(Read(out)), uncollated);

  // A name may fill its field, with no terminator.
  const std::string longest(sizeof mode.deviceName, 'r');
  AddPrinter(longest, kRaster);
  ZolfDevModeA full{};
  std::memcpy(full.deviceName, longest.data(), sizeof full.deviceName);
  full.size = sizeof full;
  p.devModeA = &full;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
}

// A printer that is not there prints nothing and raises nothing, whether or not the caller gives
// a device mode: the caller sees that no page printed.
TEST_F(PrinterTest, AnUnknownPrinterPrintsNothingWithOrWithoutADeviceMode) {
  const PDDoc doc = Open(TwoColours());
  ZolfPrintDocParams bare = Params("Nope");
  EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &bare); }), kNoError);
  EXPECT_EQ(bare.pagesPrinted, 0u);

  ZolfDevModeW mode{};
  std::copy_n(u"Nope", 4, mode.deviceName);
  mode.size = sizeof mode;
  ZolfPrintDocParams moded = Params("Nope");
  moded.devModeW = &mode;
  EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &moded); }), kNoError);
  EXPECT_EQ(moded.pagesPrinted, 0u);
  EXPECT_EQ(PDDocErrLogCount(doc), 0);
}

// The printer is the one the caller names, whatever its device mode names.
TEST_F(PrinterTest, TheNamedPrinterPrintsAlsoUnderAModeOfAnother) {
  AddPrinter("raster", kRaster);
  AddPrinter("tall", "dpi = 10\nphysical size = 10 20\nprintable size = 10 20\nplanes = 3\n");
  const PDDoc doc = Open(TwoColours());
  ZolfDevModeA mode{};
  std::strcpy(mode.deviceName, "tall");
  mode.size = sizeof mode;
  ZolfPrintDocParams p = Params("raster");
  p.devModeA = &mode;
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
  EXPECT_EQ(Pages(Read(out)).size(), 2u);  // pages of 10 by 10
}

// A device that scales its resolution down has fewer pixels to a point; its paper, in points,
// is truncated.
TEST(PrinterCapabilities, ADevicesScalingFactorDividesItsPixelsAPoint) {
  const auto read = [](int32_t scaling) {
    return print::PrinterCapabilities::Read([scaling](vexel::DeviceCap cap) {
      switch (cap) {
        case vexel::DeviceCap::kLogPixelsX:
        case vexel::DeviceCap::kLogPixelsY:
          return 300;
        case vexel::DeviceCap::kPhysicalWidth:
          return 1001;
        case vexel::DeviceCap::kPhysicalHeight:
          return 3300;
        case vexel::DeviceCap::kScalingFactorX:
          return scaling;
        default:
          return 0;
      }
    });
  };
  const print::PrinterCapabilities plain = read(0);
  EXPECT_DOUBLE_EQ(plain.pixels_per_point_x, 300 / 72.0);
  EXPECT_EQ(plain.physical_points_width, 240);  // 240.24
  EXPECT_EQ(plain.physical_points_height, 792);
  const print::PrinterCapabilities halved = read(1);
  EXPECT_DOUBLE_EQ(halved.pixels_per_point_x, 300 / 144.0);
  EXPECT_DOUBLE_EQ(halved.pixels_per_point_y, 300 / 72.0);
  EXPECT_EQ(halved.physical_points_width, 480);
}

// The sizes of the anymap pages of a stream, in order.
std::vector<std::pair<int, int>> PageSizes(const std::string& data) {
  std::vector<std::pair<int, int>> sizes;
  for (size_t at = 0; (at = data.find("P6\n", at)) != data.npos;) {
    int w = 0, h = 0;
    std::istringstream(data.substr(at + 3, 24)) >> w >> h;
    sizes.emplace_back(w, h);
    at += 3 + size_t(w) * size_t(h) * 3;
  }
  return sizes;
}

// A client of kPDPageCreatePrintRecord may change the device mode for one sheet: that sheet alone
// takes the paper and the orientation that the changed mode asks for, and only when the client
// says that it changed the mode.
TEST_F(PrinterTest, AClientGivesASheetThePaperAndOrientationOfItsOwnDeviceMode) {
  AddPrinter("tall", "dpi = 10\nphysical size = 10 20\nprintable size = 10 20\nplanes = 3\n");
  struct Client {
    int sheet = 0;
    int change = -1;  // the sheet to change
    bool say = true;  // whether to say so
    int16_t orientation = 2, width = 0, length = 0;
  };
  static Client client;
  const auto proc = [](ZolfDevModeW* mode, int16_t* changed, void* data) {
    auto& c = *static_cast<Client*>(data);
    ASSERT_TRUE(mode && changed);
    EXPECT_EQ(*changed, 0);
    if (c.sheet++ != c.change) return;
    mode->fields |= kZolfDMOrientation;
    mode->orientation = c.orientation;
    mode->driverExtra = 60000;  // not the client's to change: the record reads the block's own
    if (c.width > 0) {
      mode->fields |= kZolfDMPaperWidth | kZolfDMPaperLength;
      mode->paperWidth = c.width;
      mode->paperLength = c.length;
    }
    if (c.say) *changed = 1;
  };
  using Proc = void (*)(ZolfDevModeW*, int16_t*, void*);
  KVExtensionMgrRegisterNotification(kPDPageCreatePrintRecord, nullptr,
                                     reinterpret_cast<KVNotificationProc>(Proc{proc}), &client);
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.pnm";
  const auto run = [&](Client c) {
    client = c;
    std::filesystem::remove(out);
    ZolfPrintDocParams p = Params("tall");
    p.outputFile = out.c_str();
    p.copyCount = 2;
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 4u);
    EXPECT_EQ(client.sheet, 4);  // asked once a sheet
    return PageSizes(Read(out));
  };
  using Sizes = std::vector<std::pair<int, int>>;
  EXPECT_EQ(run({}), (Sizes{{10, 20}, {10, 20}, {10, 20}, {10, 20}}));
  // Landscape for the second sheet; the sheets after it take the job's paper again.
  EXPECT_EQ(run({.change = 1}), (Sizes{{10, 20}, {20, 10}, {10, 20}, {10, 20}}));
  // A paper of 50.8 by 25.4 mm, upright, for the first sheet.
  EXPECT_EQ(run({.change = 0, .orientation = 1, .width = 508, .length = 254}),
            (Sizes{{20, 10}, {10, 20}, {10, 20}, {10, 20}}));
  // A change that nobody reports makes no record.
  EXPECT_EQ(run({.change = 0, .say = false}), (Sizes{{10, 20}, {10, 20}, {10, 20}, {10, 20}}));
  KVExtensionMgrUnregisterNotification(kPDPageCreatePrintRecord, nullptr,
                                       reinterpret_cast<KVNotificationProc>(Proc{proc}), &client);
}

// The page layout that a job is given follows the paper of each sheet as its print record gives it,
// also of a sheet whose device mode a client changed; a job that keeps its pages' media keeps the
// layout's paper and takes the sheet's margins off it.
TEST_F(PrinterTest, ThePageLayoutFollowsThePaperOfEachSheet) {
  // 72 by 144 points; margins of 7.2 points left and top, 14.4 right and bottom.
  AddPrinter("margins",
             "dpi = 10\nphysical size = 10 20\nprintable size = 7 17\nprintable offset = 1 1\n"
             "planes = 3\n");
  struct Client {
    int sheet = 0;
    int change = -1;
  };
  static Client client;
  const auto proc = [](ZolfDevModeW* mode, int16_t* changed, void* data) {
    auto& c = *static_cast<Client*>(data);
    if (c.sheet++ != c.change) return;
    mode->fields |= kZolfDMOrientation;
    mode->orientation = 2;
    *changed = 1;
  };
  using Proc = void (*)(ZolfDevModeW*, int16_t*, void*);
  KVExtensionMgrRegisterNotification(kPDPageCreatePrintRecord, nullptr,
                                     reinterpret_cast<KVNotificationProc>(Proc{proc}), &client);
  // What the layout says of the paper as each page is printed: paper, printable area and offsets.
  using Seen = std::vector<std::vector<int64_t>>;
  static Seen seen;
  static PDPrintPageLayout* watched = nullptr;
  const Listener after(
      kPDDocDidPrintPage,
      [](PDDoc, int32_t, void*, int32_t, void*) {
        const PDPrintPageLayout& l = *watched;
        seen.push_back({l.paperWidth, l.paperHeight, l.printableWidth, l.printableHeight,
                        l.printableXOffset, l.printableYOffset});
      },
      nullptr);
  const PDDoc doc = Open(TwoColours());
  const auto run = [&](int change, bool keep_media) {
    client = {.change = change};
    seen.clear();
    PDPrintPageLayout layout{};
    watched = &layout;
    PDPrintSettings settings = DefaultSettings();
    settings.keepMedia = keep_media;
    settings.pageLayout = &layout;
    PrintWith(doc, "margins", settings, 2);
    watched = nullptr;
    return seen;
  };
  const std::vector<int64_t> upright{72, 144, 50, 122, 7, 14};
  const std::vector<int64_t> turned{144, 72, 122, 50, 7, 7};
  EXPECT_EQ(run(-1, false), (Seen{upright, upright}));
  // The second sheet's device mode asks for landscape: that sheet's layout is its paper's.
  EXPECT_EQ(run(1, false), (Seen{upright, turned}));
  // A job that keeps its pages' media keeps the layout's paper, less the turned sheet's margins.
  EXPECT_EQ(run(1, true), (Seen{upright, {72, 144, 50, 122, 7, 7}}));
  KVExtensionMgrUnregisterNotification(kPDPageCreatePrintRecord, nullptr,
                                       reinterpret_cast<KVNotificationProc>(Proc{proc}), &client);
}

// The record of the printer's names and device mode: the device mode's paper read from its
// fields, and the paper it gives the printer.
TEST(Printers, APrintRecordTakesThePaperOfItsDeviceMode) {
  print::WinPrintInterface iface;
  ZolfDevModeW mode{};
  mode.size = sizeof mode;
  mode.fields = kZolfDMOrientation | kZolfDMPaperWidth | kZolfDMPaperLength | kZolfDMCopies;
  mode.orientation = 2;
  mode.paperWidth = 1000;  // 100 mm
  mode.paperLength = 2000;
  mode.copies = 3;
  EXPECT_THROW(iface.CreatePrintRecord(&mode), print::QTXException);  // no names yet
  iface.CreateDEVNAMES(u"Office", u"Driver", u"LPT1:");
  iface.CreatePrintRecord(&mode);
  const print::GdiPrintRecord& r = iface.record();
  EXPECT_EQ(r.device, u"Office");
  EXPECT_EQ(r.output, u"LPT1:");
  EXPECT_EQ(r.copies, 3);
  EXPECT_TRUE(r.landscape);
  vexel::DeviceDescription printer;
  printer.dpi_x = printer.dpi_y = 254;
  printer.physical_width = printer.physical_height = 500;
  printer.printable_width = printer.printable_height = 480;
  printer.offset_x = printer.offset_y = 10;
  const vexel::DeviceDescription paper = print::PaperOf(printer, r);
  // 100 by 200 mm at 254 dpi, margins kept, then a quarter turn.
  EXPECT_EQ(paper.physical_width, 2000);
  EXPECT_EQ(paper.physical_height, 1000);
  EXPECT_EQ(paper.printable_width, 1980);
  EXPECT_EQ(paper.printable_height, 980);
  // Without a client, no sheet has a record of its own.
  EXPECT_EQ(iface.PageRecord(true), nullptr);
  EXPECT_EQ(iface.PageRecord(false), nullptr);
}

// A sheet's flattening settings: the balance gives the level, its ends rasterise everything or
// take no limit; the record's switches and resolutions, in the paper's pixels.
TEST(Printers, GdiFlatteningSettingsFollowTheBalanceAndTheRecord) {
  PDPrintSettings settings = DefaultSettings();
  FlattenerParams params = print::DefaultFlattenerParams();
  params.textToOutlines = params.strokesToOutlines = 1;
  params.clipComplexRegions = 1;
  params.inResolution = 144;
  settings.flattenerParams = &params;
  const struct {
    uint32_t balance;
    bool use, rasterize;
    uint16_t level;
  } kCases[] = {{0, true, true, 0},
                {40, true, false, 200},
                {60, true, false, 350},
                {80, true, false, 600},
                {100, false, false, 0xFFFF}};
  for (const auto& c : kCases) {
    settings.rasterVectorBalance = c.balance;
    const Ref<vexel::FlatSettings> flat = print::GdiFlatteningSettings(&settings, 288);
    EXPECT_EQ(flat->use_complex_regions(), c.use) << c.balance;
    EXPECT_EQ(flat->complexity_level(), c.level) << c.balance;
    EXPECT_EQ(flat->Has(vexel::kFlatRasterizeAll), c.rasterize) << c.balance;
    EXPECT_TRUE(flat->Has(vexel::kFlatTextToOutlines) && flat->Has(vexel::kFlatStrokesToOutlines));
    EXPECT_TRUE(flat->clip_complex_regions());
    EXPECT_FLOAT_EQ(flat->in_resolution(), 144.0f / 4);
    EXPECT_FLOAT_EQ(flat->ex_resolution(), 300.0f / 4);
  }
  // Without settings: balance 80, line art at 1200 to the inch.
  const Ref<vexel::FlatSettings> plain = print::GdiFlatteningSettings(nullptr, 72);
  EXPECT_EQ(plain->complexity_level(), 600);
  EXPECT_FLOAT_EQ(plain->ex_resolution(), 1200.0f);
  EXPECT_FALSE(plain->Has(vexel::kFlatTextToOutlines));
}

// A GDI job's settings: the quality's balance and the resolutions its flattening takes.
TEST(Printers, AGdiJobTranslatesItsQualityAndResolutions) {
  const struct {
    uint32_t quality, balance_before, balance;
    bool high;
  } kCases[] = {{4, 80, 75, false}, {5, 80, 100, true}, {7, 150, 80, true}, {0, 60, 60, false}};
  for (const auto& c : kCases) {
    PDPrintSettings s = DefaultSettings();
    s.rasterVectorBalance = c.balance_before;
    FlattenerParams f{};
    print::TranslateGdiFlattening(s, nullptr, c.quality, f);
    EXPECT_EQ(s.rasterVectorBalance, c.balance) << c.quality;
    EXPECT_EQ(s.highQuality != 0, c.high) << c.quality;
    EXPECT_EQ(s.flattenerParams, &f);
    EXPECT_EQ(s.lineArtDPI, 1200u);
    EXPECT_EQ(s.gradientDPI, 300u);
    EXPECT_FLOAT_EQ(f.exResolution, 1200);
    EXPECT_EQ(f.strokesToOutlines, 1);
    EXPECT_EQ(f.clipComplexRegions, 1);
  }
  // The caller's parameters give the resolutions; text stays text, and a line-art resolution of
  // 0 becomes 72.
  PDPrintSettings s = DefaultSettings();
  FlattenerParams given = print::DefaultFlattenerParams();
  given.inResolution = 200;
  given.exResolution = 0;
  given.textToOutlines = 1;
  FlattenerParams f{};
  print::TranslateGdiFlattening(s, &given, 0, f);
  EXPECT_EQ(s.gradientDPI, 200u);
  EXPECT_EQ(s.lineArtDPI, 72u);
  EXPECT_EQ(f.textToOutlines, 0);
  EXPECT_EQ(f.strokesToOutlines, given.strokesToOutlines);
  EXPECT_FLOAT_EQ(f.inResolution, 200);

  // Resolutions beyond what the settings' fields hold keep the most they hold.
  given.inResolution = std::numeric_limits<float>::infinity();
  given.exResolution = 1e20f;
  print::TranslateGdiFlattening(s, &given, 0, f);
  EXPECT_EQ(s.gradientDPI, UINT32_MAX);
  EXPECT_EQ(s.lineArtDPI, UINT32_MAX);
}

// The sheet's set-up flattens a page with transparency before it reaches the device: the paper
// shows the blended colour all the same.
TEST_F(PrinterTest, APageWithTransparencyPrintsFlattenedInItsBlendedColour) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</H<</ca 0.5>>>>>>>>",
       StreamObject("", "0 0 1 rg 0 0 72 72 re f /H gs 1 0 0 rg 0 0 72 72 re f")}));
  ASSERT_TRUE(PDPageHasTransparency(SmartPDPage(doc, 0), true));
  ZolfPrintDocParams p = Params("raster");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 1u);
  const std::string data = Read(out);
  const size_t middle = data.find("P6\n10 10\n255\n") + 13 + (5 * 10 + 5) * 3;
  ASSERT_LT(middle + 2, data.size());
  EXPECT_NEAR(uint8_t(data[middle]), 128, 12);
  EXPECT_NEAR(uint8_t(data[middle + 1]), 0, 12);
  EXPECT_NEAR(uint8_t(data[middle + 2]), 128, 12);
}

// The middle row of a job's first P6 page, a letter a pixel: r red, b blue, w white, ? other.
std::string MiddleRow(const std::string& data) {
  int w = 0, h = 0;
  const size_t at = data.find("P6\n");
  if (at == data.npos) return {};
  std::istringstream header(data.substr(at + 3, 24));
  header >> w >> h;
  const size_t start = data.find("255\n", at) + 4 + size_t(h / 2) * size_t(w) * 3;
  std::string row;
  for (int x = 0; x < w && start + size_t(x) * 3 + 2 < data.size(); ++x) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start + size_t(x) * 3);
    row += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 'w'
           : p[0] > 200 && p[2] < 50              ? 'r'
           : p[2] > 200 && p[0] < 50              ? 'b'
                                                  : '?';
  }
  return row;
}

// A sheet is clipped to its page, unless a watermark fixed to the paper may stand beyond it; a
// part of the page asked for is all that prints of it, centred as the page would be.
TEST_F(PrinterTest, ASheetPrintsThePartOfThePageAskedForAndClipsItUnlessAWatermarkIsFixed) {
  // 20 by 10 pixels: 144 by 72 points.
  AddPrinter("wide", "dpi = 10\nphysical size = 20 10\nprintable size = 20 10\nplanes = 3\n");
  // Red on the crop box's left half, blue from its middle on to the media box's right side.
  const auto page = [](const std::string& annots) {
    return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 144 72]/CropBox[0 0 72 72]"
                    "/Contents 4 0 R" +
                        annots + ">>",
                    StreamObject("", "1 0 0 rg 0 0 36 72 re f 0 0 1 rg 36 0 108 72 re f")});
  };
  const std::string fixed =
      "/Annots[<</Type/Annot/Subtype/Watermark/Rect[0 0 1 1]/FixedPrint<<>>>>]";
  constexpr KSFixed k36 = 36 << 16, k72 = 72 << 16;
  KSFixedRect right_half{k36, k72, k72, 0};  // left, top, right, bottom
  KSFixedRect empty{k72, k72, k36, 0};
  struct Case {
    std::string annots;
    KSFixedRect* part;
    std::string row;
  };
  const Case cases[] = {
      {"", nullptr, "wwwwwrrrrrbbbbbwwwww"},
      {fixed, nullptr, "wwwwwrrrrrbbbbbbbbbb"},  // the media box beyond the crop box prints too
      {"", &right_half, "wwwwwwwbbbbbwwwwwwww"},
      {"", &empty, "wwwwwwwwwwwwwwwwwwww"},
  };
  const std::string out = printers_ / "out.pnm";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PDDoc doc = Open(page(c.annots));
    PDPrintSettings settings = DefaultSettings();
    settings.pageRect = c.part;
    settings.autoRotate = settings.rotateAndCenter = 0;  // a tall part stays upright
    ZolfPrintDocParams p = Params("wide");
    p.outputFile = out.c_str();
    p.settings = &settings;
    std::filesystem::remove(out);
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 1u);
    EXPECT_EQ(MiddleRow(Read(out)), c.row);
  }
}

// The job prints from its own copy of the part asked for: a caller that changes its rectangle
// while the job runs changes none of the job's sheets.
TEST_F(PrinterTest, AGdiJobKeepsItsOwnCopyOfThePartAskedFor) {
  AddPrinter("wide", "dpi = 10\nphysical size = 20 10\nprintable size = 20 10\nplanes = 3\n");
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 144 72]/CropBox[0 0 72 72]/Contents 4 0 R>>",
               StreamObject("", "1 0 0 rg 0 0 36 72 re f 0 0 1 rg 36 0 108 72 re f")}));
  constexpr KSFixed k36 = 36 << 16, k72 = 72 << 16;
  KSFixedRect part{k36, k72, k72, 0};  // the right half of the crop box
  PDPrintSettings settings = DefaultSettings();
  settings.pageRect = &part;
  settings.autoRotate = settings.rotateAndCenter = 0;
  ZolfPrintDocParams p = Params("wide");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  p.settings = &settings;
  p.cancelData = &part;
  p.cancelProc = [](PDDoc, void* data, void*) -> KSBool {
    *static_cast<KSFixedRect*>(data) = KSFixedRect{k72, k72, k36, 0};  // an empty part
    return false;
  };
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
  const std::string data = Read(out);
  EXPECT_EQ(MiddleRow(data), "wwwwwwwbbbbbwwwwwwww");
  EXPECT_EQ(MiddleRow(data.substr(data.rfind("P6\n"))), "wwwwwwwbbbbbwwwwwwww");
}

// A page of 36 points on paper of 72 at 10 dpi, printable all over: centred or at the printable
// area's top left corner as the settings' centre switch says, and filling the paper when it is to
// expand to fit.
TEST_F(PrinterTest, APageStandsWhereTheCentreSwitchSaysAndExpandsToFitWhenAsked) {
  AddPrinter("square", "dpi = 10\nphysical size = 10 10\nprintable size = 10 10\nplanes = 3\n");
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 36 36]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>", StreamObject("", "0 g 0 0 36 36 re f")}));
  const struct {
    uint16_t center, expand;
    int left, top, size;  // of the black square, in pixels
  } kCases[] = {{1, 0, 2, 2, 5}, {0, 0, 0, 0, 5}, {1, 1, 0, 0, 10}, {0, 1, 0, 0, 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("centre " + std::to_string(c.center) + " expand " + std::to_string(c.expand));
    PDPrintSettings settings = DefaultSettings();
    settings.center = c.center;
    settings.expandToFit = c.expand;
    const std::string data = PrintWith(doc, "square", settings, 1);
    const std::string header = "P6\n10 10\n255\n";
    ASSERT_EQ(data.size(), header.size() + 300);
    int left = 10, top = 10, right = -1, bottom = -1;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        if (uint8_t(data[header.size() + size_t(y * 10 + x) * 3]) > 128) continue;
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(right - left + 1, c.size);
    EXPECT_EQ(bottom - top + 1, c.size);
  }
}

// A page of a larger user unit prints at its size in points, as on a PostScript printer.
TEST_F(PrinterTest, APageOfAUserUnitPrintsAtItsSizeInPoints) {
  AddPrinter("square", "dpi = 10\nphysical size = 10 10\nprintable size = 10 10\nplanes = 3\n");
  const PDDoc doc = Open(OnePagePdf("/MediaBox[0 0 18 18]/UserUnit 2", "0 g 0 0 18 18 re f"));
  PDPrintSettings settings = DefaultSettings();
  const std::string data = PrintWith(doc, "square", settings, 1);
  const std::string header = "P6\n10 10\n255\n";
  ASSERT_EQ(data.size(), header.size() + 300);
  int black = 0;
  for (size_t at = header.size(); at < data.size(); at += 3) black += uint8_t(data[at]) < 128;
  EXPECT_EQ(black, 25);  // 36 points: 5 by 5 pixels
}

// A page of media 144 by 72: a red square of 72 beside a blue one, then `more` content; `entries`
// go into the page's dictionary.
std::string RedBesideBlue(const std::string& entries, const std::string& more) {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 144 72]/Contents 4 0 R" + entries + ">>",
                  StreamObject("", "1 0 0 rg 0 0 72 72 re f 0 0 1 rg 72 0 72 72 re f " + more)});
}

// A page that keeps its media prints upright on the printer's paper turned to its own way (its
// touch of transparency flattens it); else it turns onto the paper as it stands.
TEST_F(PrinterTest, APageThatKeepsItsMediaTakesThePaperTurnedToItsWay) {
  AddPrinter("tall", "dpi = 10\nphysical size = 10 20\nprintable size = 10 20\nplanes = 3\n");
  const PDDoc doc = Open(
      RedBesideBlue("/Resources<</ExtGState<</H<</ca 0.5>>>>>>", "/H gs 0 1 0 rg 0 0 1 1 re f"));
  using Sizes = std::vector<std::pair<int, int>>;
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    PDPrintSettings settings = KeepingMedia(keep);
    settings.autoRotate = 1;
    const std::string data = PrintWith(doc, "tall", settings, 1);
    EXPECT_EQ(PageSizes(data), (keep ? Sizes{{20, 10}} : Sizes{{10, 20}}));
    // Turned onto the tall paper, the page's middle row crosses one colour only.
    EXPECT_EQ(MiddleRow(data), keep ? "rrrrrrrrrrbbbbbbbbbb" : "rrrrrrrrrr");
  }
}

// A page that keeps its media is placed on the paper by its media box, not its crop box, and is
// still cut at its crop box.
TEST_F(PrinterTest, APageThatKeepsItsMediaIsPlacedByItsMediaBox) {
  AddPrinter("wide", "dpi = 10\nphysical size = 20 10\nprintable size = 20 10\nplanes = 3\n");
  const PDDoc doc = Open(RedBesideBlue("/CropBox[72 0 144 72]", ""));
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    PDPrintSettings settings = KeepingMedia(keep);
    settings.center = 0;
    settings.rotateAndCenter = 0;
    const std::string data = PrintWith(doc, "wide", settings, 1);
    EXPECT_EQ(MiddleRow(data), keep ? "wwwwwwwwwwbbbbbbbbbb" : "bbbbbbbbbbwwwwwwwwww");
  }
}

// A job with a custom output profile blends in that profile's space: half red over blue mixes as
// the press's inks do; a profile that nobody has leaves the page's own space.
TEST_F(PrinterTest, ACustomProfileIsTheSpaceThatTransparencyBlendsIn) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</H<</ca 0.5>>>>>>>>",
       StreamObject("", "0 0 1 rg 0 0 72 72 re f /H gs 1 0 0 rg 0 0 72 72 re f")}));
  const auto middle = [&](const char* profile) {
    PDPrintSettings settings = DefaultSettings();
    settings.customProfile = profile != nullptr;
    if (profile) std::snprintf(settings.customProfileName, 256, "%s", profile);
    const std::string data = PrintWith(doc, "raster", settings, 1);
    const size_t at = data.find("P6\n10 10\n255\n") + 13 + (5 * 10 + 5) * 3;
    return std::vector<int>{uint8_t(data.at(at)), uint8_t(data.at(at + 1)),
                            uint8_t(data.at(at + 2))};
  };
  const std::vector<int> light = middle(nullptr);
  EXPECT_EQ(middle("No such profile"), light);
  const std::vector<int> inks = middle(std::string(kce::kDefaultPressCondition).c_str());
  // Light's mean of red and blue has no green; the press's inks mix to a purple that shows
  // some.
  EXPECT_NEAR(light[1], 0, 12);
  EXPECT_GT(inks[1], light[1] + 30);
}

// A job that tiles prints a page larger than the paper as tiles, a sheet each, and counts the
// page once; a page that fits stays whole when only large pages are tiled.
PDPrintPageLayout UnscaledLayout() {
  PDPrintPageLayout layout{};
  layout.tileScale = 1.0;
  layout.pageScale = 100;
  return layout;
}

// The default settings, unturned, tiling by `mode` in `layout`.
PDPrintSettings Tiling(uint16_t mode, PDPrintPageLayout& layout) {
  PDPrintSettings settings = DefaultSettings();
  settings.autoRotate = settings.rotateAndCenter = 0;
  settings.tilingMode = mode;
  settings.pageLayout = &layout;
  return settings;
}

TEST_F(PrinterTest, AJobThatTilesPrintsALargePageOnSheetsOfItsTiles) {
  AddPrinter("small", "dpi = 10\nphysical size = 10 10\nprintable size = 10 10\nplanes = 3\n");
  // A page twice as wide as the paper, red then blue, and one that fits.
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 2/Kids[3 0 R 5 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 144 72]/Contents 4 0 R>>",
                    StreamObject("", "1 0 0 rg 0 0 72 72 re f 0 0 1 rg 72 0 72 72 re f"),
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]/Contents 6 0 R>>",
                    StreamObject("", "0 0 1 rg 0 0 72 72 re f")}));
  const std::string out = printers_ / "out.pnm";
  struct Case {
    uint16_t mode;
    std::vector<std::string> sheets;  // the middle row of each
  };
  const std::string red(10, 'r'), blue(10, 'b');
  const Case cases[] = {
      {0, {"rrrrrbbbbb", blue}},  // untiled, centred: only its middle shows
      {1, {red, blue, blue}},
      {2, {red, blue, blue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PDPrintPageLayout layout = UnscaledLayout();
    PDPrintSettings settings = Tiling(c.mode, layout);
    const std::string data = PrintWith(doc, "small", settings, 2);
    std::vector<std::string> rows;
    for (size_t at = 0; (at = data.find("P6\n", at)) != data.npos; at += 3) {
      rows.push_back(MiddleRow(data.substr(at)));
    }
    EXPECT_EQ(rows, c.sheets);
    // A tile scale beyond what a float holds is refused.
    if (c.mode == 0) continue;
    layout.tileScale = 1e300;
    EXPECT_RAISES(kErrNumberOutOfRange, PrintWith(doc, "small", settings, 0));
  }
  // Without a layout of the caller's, the job tiles on a layout of its own.
  PDPrintSettings own = DefaultSettings();
  own.autoRotate = own.rotateAndCenter = 0;
  own.tilingMode = 1;
  const std::string data = PrintWith(doc, "small", own, 2);
  std::vector<std::string> rows;
  for (size_t at = 0; (at = data.find("P6\n", at)) != data.npos; at += 3) {
    rows.push_back(MiddleRow(data.substr(at)));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{red, blue, blue}));
  EXPECT_EQ(own.pageLayout, nullptr);
}

// A job's page layout learns the printer's paper, tiled or not: the paper and its printable area
// in whole points, and the printable area's offsets from the sheet's left and bottom edges.
TEST_F(PrinterTest, AJobsLayoutTakesThePrintersPaper) {
  // 72 points square at 10 dpi; margins of 1 pixel left and top, 1 right and 2 at the bottom.
  AddPrinter("margins",
             "dpi = 10\nphysical size = 10 10\nprintable size = 8 7\nprintable offset = 1 1\n"
             "planes = 3\n");
  const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                                  "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
                                  "<</Type/Page/Parent 2 0 R>>"}));
  for (const uint16_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    PDPrintPageLayout layout = UnscaledLayout();
    PDPrintSettings settings = Tiling(mode, layout);
    PrintWith(doc, "margins", settings, 1);
    EXPECT_EQ(layout.paperWidth, 72);
    EXPECT_EQ(layout.paperHeight, 72);
    EXPECT_EQ(layout.printableWidth, 57);
    EXPECT_EQ(layout.printableHeight, 50);
    EXPECT_EQ(layout.printableXOffset, 7u);
    EXPECT_EQ(layout.printableYOffset, 14u);
  }
}

// A tiled sheet carries the tile marks and tile information the layout asks for in its margin, and
// only those: the page itself is white.
TEST_F(PrinterTest, ATiledSheetCarriesTheTileMarksOfItsLayout) {
  // Fine enough for the half-point lines of the marks.
  AddPrinter("poster",
             "dpi = 288\nphysical size = 720 720\nprintable size = 720 720\nplanes = 3\n");
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 360 180]>>"}));
  for (const uint32_t marks : {0u, 1u, 2u, 4u}) {
    SCOPED_TRACE(marks);
    PDPrintPageLayout layout = UnscaledLayout();
    layout.tileMarkFlags = marks;
    PDPrintSettings settings = Tiling(1, layout);
    const std::string data = PrintWith(doc, "poster", settings, 1);
    const std::string header = "P6\n720 720\n255\n";
    std::vector<int> dark;  // of each sheet
    for (size_t at = 0; (at = data.find(header, at)) != data.npos;) {
      at += header.size();
      int count = 0;
      for (size_t i = 0; i < 720 * 720 * 3 && at + i < data.size(); ++i) {
        count += static_cast<uint8_t>(data[at + i]) < 160;
      }
      dark.push_back(count);
    }
    ASSERT_GT(dark.size(), 1u) << data.substr(0, 20);
    for (const int count : dark) {
      if (marks == 0) {
        EXPECT_EQ(count, 0);
      } else {
        EXPECT_GT(count, 0);
      }
    }
  }
}

// A job that simulates overprinting shows a page's overprinted inks together; without it the
// later ink knocks the earlier out.
TEST_F(PrinterTest, AJobThatBlendsShowsOverprintedInksTogether) {
  AddPrinter("raster", kRaster);
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</O<</op true/OPM 1>>>>>>>>",
       StreamObject("", "1 0 0 0 k 0 0 72 72 re f /O gs 0 1 0 0 k 0 0 72 72 re f")}));
  const std::string out = printers_ / "out.pnm";
  const auto middle = [&](uint16_t blending) {
    ZolfPrintDocParams p = Params("raster");
    p.outputFile = out.c_str();
    p.blending = blending;
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 1u);
    const std::string data = Read(out);
    const size_t at = data.find("P6\n10 10\n255\n") + 13 + (5 * 10 + 5) * 3;
    return std::vector<int>{uint8_t(data.at(at)), uint8_t(data.at(at + 1)),
                            uint8_t(data.at(at + 2))};
  };
  // Cyan and magenta together have little red or green; magenta alone keeps its red.
  const std::vector<int> together = middle(1);
  EXPECT_LT(together[0], 100);
  EXPECT_LT(together[1], 100);
  const std::vector<int> alone = middle(0);
  EXPECT_GT(alone[0], 150);
}

// On a printer of inks, a job that does not blend knocks the earlier ink out under an
// overprinting one as well: the port keeps no ink that a later paint does not name.
TEST_F(PrinterTest, AJobThatDoesNotBlendKnocksOutOnAPrinterOfInks) {
  AddPrinter("inks", "dpi = 10\nphysical size = 10 10\nprintable size = 10 10\nplanes = 4\n");
  // A touch of transparency in a corner: the sheet is flattened, which keeps the overprints.
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</O<</op true/OPM 1>>"
       "/H<</ca 0.5>>>>>>>>",
       StreamObject("",
                    "1 0 0 0 k 0 0 72 72 re f /O gs 0 1 0 0 k 0 0 72 72 re f "
                    "/H gs 0 0 0 1 k 0 0 7 7 re f")}));
  const std::string out = printers_ / "out.pnm";
  const auto middle = [&](uint16_t blending) {
    ZolfPrintDocParams p = Params("inks");
    p.outputFile = out.c_str();
    p.blending = blending;
    std::filesystem::remove(out);
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 1u);
    const std::string data = Read(out);
    const size_t header = data.find("ENDHDR\n");
    const size_t at = header + 7 + (5 * 10 + 5) * 4;
    return std::vector<int>{uint8_t(data.at(at)), uint8_t(data.at(at + 1)),
                            uint8_t(data.at(at + 2)), uint8_t(data.at(at + 3))};
  };
  const std::vector<int> together = middle(1);
  EXPECT_GT(together[0], 200);
  EXPECT_GT(together[1], 200);
  const std::vector<int> alone = middle(0);
  EXPECT_LT(alone[0], 50);
  EXPECT_GT(alone[1], 200);
}

TEST_F(PrinterTest, ThePrintersOwnCopiesAndTheSpoolFileServeWithoutAnOutputFile) {
  const std::string spool = printers_ / "spool.pnm";
  AddPrinter("copier", std::string(kRaster) + "copies = 2\ncollation = yes\nspool file = " + spool);
  const PDDoc doc = Open(TwoColours());
  ZolfPrintDocParams p = Params("copier");
  p.firstPage = p.lastPage = 1;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 1u);
  const std::vector<std::pair<int, bool>> twice = {{255, true}, {255, true}};
  EXPECT_EQ(Pages(Read(spool)), twice);
  // The spool file takes the next job after the first.
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(Pages(Read(spool)).size(), 4u);
}

// Copies asked of a printer that collates and whose device mode holds as many are its own; one
// that does not collate gets them printed by the library, collated.
TEST_F(PrinterTest, APrinterThatCollatesMakesTheCopiesOfItsDeviceMode) {
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.pnm";
  const auto run = [&](const char* description, uint32_t copies) {
    AddPrinter("copier", std::string(kRaster) + description);
    std::filesystem::remove(out);
    ZolfPrintDocParams p = Params("copier");
    p.outputFile = out.c_str();
    p.copyCount = copies;
    ZolfPrintDoc(doc, &p);
    std::vector<int> sheets;
    for (const auto& page : Pages(Read(out))) sheets.push_back(page.first);
    return sheets;
  };
  const std::vector<int> twice = {0, 255, 0, 255};
  const std::vector<int> three_times = {0, 255, 0, 255, 0, 255};
  EXPECT_EQ(run("copies = 3\ncollation = yes\n", 2), three_times);
  EXPECT_EQ(run("copies = 3\ncollation = no\n", 2), twice);
  // More than the device mode holds: the library's.
  EXPECT_EQ(run("copies = 1\ncollation = yes\n", 2), twice);
}

TEST_F(PrinterTest, APostScriptPrinterSpoolsThePostScriptOfTheJob) {
  const std::string spool = printers_ / "spool.ps";
  AddPrinter("ps",
             "model = test PostScript\npassthrough = yes\ndpi = 72\n"
             "physical size = 72 72\nprintable size = 72 72\nspool file = " +
                 spool);
  const PDDoc doc = Open(TwoColours());
  ZolfPrintDocParams p = Params("ps");
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
  const std::string ps = Read(spool);
  EXPECT_EQ(ps.rfind(WithStandardNames("{dsc}"), 0), 0u);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
  EXPECT_NE(ps.find("%%EOF"), std::string::npos);
  // A job given an output file prints into it, not into the spool file.
  const std::string file = printers_ / "job.ps";
  std::filesystem::remove(spool);
  ZolfPrintDocParams to_file = Params("ps");
  to_file.outputFile = file.c_str();
  ZolfPrintDoc(doc, &to_file);
  EXPECT_EQ(to_file.pagesPrinted, 2u);
  EXPECT_EQ(Read(file).rfind(WithStandardNames("{dsc}"), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(spool));
  // The count is of the pages that the PostScript prints, its copies among them.
  ZolfPrintDocParams copies = Params("ps");
  copies.outputFile = file.c_str();
  copies.copyCount = 2;
  ZolfPrintDoc(doc, &copies);
  EXPECT_NE(Read(file).find("%%Pages: 4"), std::string::npos);
  EXPECT_EQ(copies.pagesPrinted, 4u);

  // A write that fails ends the job, and ZolfPrintDoc reports it from the document's log.
  AddPrinter("full",
             "passthrough = yes\ndpi = 72\nphysical size = 72 72\n"
             "printable size = 72 72\nspool file = /dev/full\n");
  ZolfPrintDocParams full = Params("full");
  EXPECT_RAISES(kErrCosWrite, ZolfPrintDoc(doc, &full));
  EXPECT_EQ(full.pagesPrinted, 0u);

  // A cancel stops the job, which then printed no page.
  p.cancelProc = [](PDDoc, void*, void*) -> KSBool { return true; };
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(static_cast<int32_t>(p.pagesPrinted), -3);
}

// A PostScript printer's job flattens at the Windows job's resolutions, with strokes outlined and
// complex regions clipped, whatever the PostScript road alone would take.
TEST_F(PrinterTest, APostScriptPrintersJobFlattensAtTheJobsResolutions) {
  const std::string spool = printers_ / "spool.ps";
  AddPrinter("ps",
             "passthrough = yes\ndpi = 72\nphysical size = 72 72\nprintable size = 72 72\n"
             "spool file = " +
                 spool);
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</H<</ca 0.5>>>>>>>>",
       StreamObject("", "0 0 1 rg 0 0 72 72 re f /H gs 1 0 0 rg 0 0 72 72 re f")}));
  ZolfPrintDocParams p = Params("ps");
  p.quality = 4;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 1u);
  EXPECT_NE(Read(spool).find("Level: 75, ex: 1200.00, in: 300.00, tx, ST, CC"), std::string::npos);
  // The caller's parameters keep their own strokes; the resolutions stay the job's.
  FlattenerParams given = print::DefaultFlattenerParams();
  given.strokesToOutlines = 0;
  given.exResolution = 600;
  PDPrintSettings settings = DefaultSettings();
  settings.flattenerParams = &given;
  ZolfPrintDocParams with = Params("ps");
  with.settings = &settings;
  with.quality = 5;
  ZolfPrintDoc(doc, &with);
  EXPECT_NE(Read(spool).find("Level: 100, ex: 1200.00, in: 300.00, tx, st, CC"), std::string::npos);
}

// A PostScript job asks for its own copies: a device mode that collates does not repeat the job.
// The caller's wide device mode is the job's own: it shows the duplex that the settings chose on
// a printer that prints both sides, and simplex on one that does not. An 8-bit mode is converted
// and stays as the caller gave it.
TEST_F(PrinterTest, TheCallersWideDeviceModeShowsTheDuplexChosen) {
  AddPrinter("both", std::string(kRaster) + "duplex = yes\n");
  AddPrinter("one", kRaster);
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.pnm";
  const auto duplex_of = [&](const char16_t* printer, uint16_t asked) {
    PDPrintSettings settings = DefaultSettings();
    settings.duplex = asked;
    ZolfDevModeW mode{};
    mode.size = sizeof mode;
    ZolfPrintDocParams p = Params(nullptr);
    p.deviceNameW = printer;
    p.devModeW = &mode;
    p.settings = &settings;
    p.outputFile = out.c_str();
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 2u);
    return mode.duplex;
  };
  EXPECT_EQ(duplex_of(u"both", 1), 3);  // short edge
  EXPECT_EQ(duplex_of(u"both", 2), 2);  // long edge
  EXPECT_EQ(duplex_of(u"both", 0), 1);
  EXPECT_EQ(duplex_of(u"one", 2), 1);

  PDPrintSettings settings = DefaultSettings();
  settings.duplex = 2;
  ZolfDevModeA narrow{};
  std::strcpy(narrow.deviceName, "both");
  narrow.size = sizeof narrow;
  ZolfPrintDocParams p = Params("both");
  p.devModeA = &narrow;
  p.settings = &settings;
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(narrow.duplex, 0);
}

TEST_F(PrinterTest, APostScriptJobsCopiesDoNotDependOnTheDeviceModesCollation) {
  AddPrinter("ps",
             "passthrough = yes\ndpi = 72\nphysical size = 72 72\nprintable size = 72 72\n"
             "collation = yes\n");
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.ps";
  const auto run = [&](int16_t collate) {
    ZolfDevModeW mode{};
    mode.size = sizeof mode;
    mode.fields = kZolfDMCopies | kZolfDMCollate;
    mode.copies = 2;
    mode.collate = collate;
    ZolfPrintDocParams p = Params(nullptr);
    p.deviceNameW = u"ps";
    p.devModeW = &mode;
    p.copyCount = 2;
    p.outputFile = out.c_str();
    ZolfPrintDoc(doc, &p);
    return Read(out);
  };
  const auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != text.npos; at += what.size()) ++n;
    return n;
  };
  const std::string uncollated = run(0), collated = run(1);
  EXPECT_EQ(count(collated, "%%EOF"), 1u);
  EXPECT_EQ(count(collated, "%%Page:"), count(uncollated, "%%Page:"));
  EXPECT_GE(count(uncollated, "%%Page:"), 2u);
}

// Adds a print extension's handler; handlers live for the process.
void AddPrintExtension(ExtPrintHandlerProc proc, void* data) {
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("ExtPrint"), 0x60000);
  ASSERT_TRUE(table);
  using AddHandler = void (*)(ExtPrintHandlerProc, void*);
  reinterpret_cast<AddHandler>(table[1])(proc, data);
}

std::string SquarePostScriptPrinter(const std::string& spool) {
  return "passthrough = yes\ndpi = 72\nphysical size = 72 72\nprintable size = 72 72\n"
         "spool file = " +
         spool;
}

// The override of Asian fonts holds for a PostScript printer as for a GDI one: the settings that
// a print extension is handed download them as mode 0.
TEST_F(PrinterTest, TheAsianFontOverrideHoldsForAPostScriptPrinter) {
  static int seen_mode = -1;
  static bool watching = false;
  AddPrintExtension(
      [](PDDoc, PDPrintProcInfo*, PDPrintSettings* settings, void*) -> KSBool {
        if (watching && settings) seen_mode = settings->asianFontMode;
        return watching;
      },
      nullptr);
  AddPrinter("ps", kPostScript);
  const PDDoc doc = Open(TwoColours());
  PDPrintSettings settings = DefaultSettings();
  settings.asianFontOverride = 1;
  ZolfPrintDocParams p = Params("ps");
  p.settings = &settings;
  p.asianFont = 1;
  watching = true;
  ZolfPrintDoc(doc, &p);
  watching = false;
  EXPECT_EQ(seen_mode, 0);
}

// The copies rule holds for a PostScript printer too: its device mode asks for the job's copies,
// and a count beyond what the mode holds fails the job before anything is written.
TEST_F(PrinterTest, APostScriptPrintersDeviceModeTakesTheJobsCopies) {
  static int16_t seen_copies = 0;  // the handlers live for the process
  static bool watching = false;
  AddPrintExtension(
      [](PDDoc, PDPrintProcInfo* info, PDPrintSettings*, void*) -> KSBool {
        if (watching && info && info->devMode) {
          seen_copies = static_cast<const ZolfDevModeW*>(info->devMode)->copies;
        }
        return false;
      },
      nullptr);
  AddPrinter("ps", kPostScript);
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.ps";
  ZolfPrintDocParams p = Params("ps");
  p.outputFile = out.c_str();
  p.copyCount = 3;
  watching = true;
  ZolfPrintDoc(doc, &p);
  watching = false;
  EXPECT_EQ(seen_copies, 3);
  EXPECT_EQ(p.pagesPrinted, 6u);

  std::filesystem::remove(out);
  p.copyCount = 40000;
  EXPECT_RAISES(kErrNumberOutOfRange, ZolfPrintDoc(doc, &p));
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A PostScript printer's description file says how its features are invoked: the job finds the
// caller's choices in it. A bare name, or the name of a path without a folder of its own, is a
// file of the printer's folder.
TEST_F(PrinterTest, APostScriptPrinterInvokesFeaturesByItsDescriptionFile) {
  const std::string spool = printers_ / "spool.ps";
  std::ofstream(printers_ / "Printers/office.ppd") << WithStandardNames(
      "{ppd}: \"4.3\"\n*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true>> "
      "setpagedevice\"\n");
  const PDDoc doc = Open(TwoColours());
  KSText duplex = KSTextFromEncoded("DuplexNoTumble", kKSEncodingWestern);
  PDPrintPPDFeatures features{};
  features.Duplex = duplex;
  for (const char* ppd : {"office.ppd", "drivers/office.ppd"}) {
    AddPrinter("ps", std::string("passthrough = yes\ndpi = 72\nphysical size = 72 72\n") +
                         "printable size = 72 72\nppd file = " + ppd + "\nspool file = " + spool);
    std::filesystem::remove(spool);
    ZolfPrintDocParams p = Params("ps");
    p.ppdFeatures = &features;
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 2u);
    EXPECT_NE(Read(spool).find("%%BeginFeature: *Duplex DuplexNoTumble\n<</Duplex true>> "
                               "setpagedevice\n%%EndFeature"),
              std::string::npos)
        << ppd;
  }
  KSTextDestroy(duplex);
}

// A print extension that prints a PostScript printer's job leaves nothing for the printer; it is
// given the printer's name and device mode.
TEST_F(PrinterTest, APrintExtensionMayPrintThePostScriptJob) {
  struct Seen {
    bool print = false;
    std::u16string device;
    int calls = 0;
  };
  static Seen seen;  // the handlers live for the process
  AddPrintExtension(
      [](PDDoc, PDPrintProcInfo* info, PDPrintSettings* settings, void* data) -> KSBool {
        auto& s = *static_cast<Seen*>(data);
        ++s.calls;
        s.device = info && info->deviceName ? info->deviceName : u"";
        return s.print && info->devMode && settings;
      },
      &seen);
  const std::string spool = printers_ / "ext.ps";
  const PDDoc doc = Open(TwoColours());
  seen.print = true;
  ZolfPrintDocParams p = PrintOnSquarePrinter(doc, "ext", spool);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.device, u"ext");
  EXPECT_EQ(p.pagesPrinted, 2u);
  EXPECT_FALSE(std::filesystem::exists(spool));
  seen.print = false;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_NE(Read(spool).find("%%EOF"), std::string::npos);
}

// The device context a print extension is handed is one the direct-printing entry takes: the
// extension may print the job's pages into it, and they reach the printer. A handle of no device
// is refused.
TEST_F(PrinterTest, APrintExtensionMayPrintThePagesIntoTheJobsDeviceContext) {
  struct Seen {
    bool print = false;
    int32_t answer = 0;
    KSErrorCode error = 0;
  };
  static Seen seen;  // the handlers live for the process
  using RangeToDC = int32_t (*)(PDDoc, ZolfPrintDevice, const int32_t* const*);
  const HFT services = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  ASSERT_TRUE(services);
  static RangeToDC to_dc;
  to_dc = reinterpret_cast<RangeToDC>(services[266]);
  AddPrintExtension(
      [](PDDoc doc, PDPrintProcInfo* info, PDPrintSettings*, void* data) -> KSBool {
        auto& s = *static_cast<Seen*>(data);
        if (!s.print) return false;
        s.error = Try([&] {
          s.answer = to_dc(doc, static_cast<ZolfPrintDevice>(info->deviceContext), nullptr);
        });
        return true;
      },
      &seen);
  const std::string spool = printers_ / "dc.pnm";
  const PDDoc doc = Open(TwoColours());
  seen.print = true;
  PrintOnSquarePrinter(doc, "dc", spool);
  seen.print = false;
  EXPECT_EQ(seen.error, 0);
  EXPECT_EQ(seen.answer, 1);
  const std::string printed = Read(spool);
  EXPECT_EQ(printed.rfind("P6\n72 72\n255\n", 0), 0u);
  EXPECT_NE(printed.find("P6\n72 72\n255\n", 1), std::string::npos);  // both pages

  int32_t not_a_device = 0;
  EXPECT_RAISES(
      kErrBadParameter,
      print::PDPrintPageRangeToDC(doc, reinterpret_cast<ZolfPrintDevice>(&not_a_device), nullptr));
}

// A PostScript printer that separates is told the plates of the printed pages' inks.
// A page's separations are written for this library's own PDF printer when a description of the
// printer folders names it, else for the first description; with none the text stays.
TEST_F(PrinterTest, SeparationsChooseTheOwnPdfPrintersDescriptionElseTheFirst) {
  print::PrintInterface iface(true, true, u"plates", u"");
  String text = "kept";
  print::PDPrintChooseSeparationPPD(nullptr, text);
  print::PDPrintChooseSeparationPPD(&iface, text);
  EXPECT_EQ(text, "kept");
  const std::filesystem::path folder = printers_ / "Printers";
  std::ofstream(folder / "a.ppd") << "*ModelName: \"Office Laser\"\n";
  std::ofstream(folder / "b.PPD") << "*NickName: \"x\"\n*ModelName: \"The VarnelPDF 9\"\n";
  std::ofstream(folder / "c.ppd") << "*ModelName: \"Varnel PDF 10\"\n";
  std::ofstream(folder / "b.txt") << "*ModelName: \"Varnel PDF\"\n";
  print::PDPrintChooseSeparationPPD(&iface, text);
  EXPECT_EQ(std::string_view(text), (folder / "b.PPD").string());
  std::filesystem::remove(folder / "b.PPD");
  print::PDPrintChooseSeparationPPD(&iface, text);
  EXPECT_EQ(std::string_view(text), (folder / "c.ppd").string());
  std::filesystem::remove(folder / "c.ppd");
  print::PDPrintChooseSeparationPPD(&iface, text);
  EXPECT_EQ(std::string_view(text), (folder / "a.ppd").string());
}

TEST_F(PrinterTest, APrinterThatSeparatesIsToldThePlates) {
  const std::string spool = printers_ / "plates.ps";
  AddPrinter("rip",
             "passthrough = yes\ndpi = 72\nphysical size = 72 72\n"
             "printable size = 72 72\nspool file = " +
                 spool);
  const PDDoc doc = Open(TwoColours());
  PDPrintSettings settings = DefaultSettings();
  settings.separations = 1;
  settings.separationsInRIP = 1;
  settings.trappingMode = 4;
  ZolfPrintDocParams p = Params("rip");
  p.settings = &settings;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 2u);
  const std::string ps = Read(spool);
  EXPECT_NE(ps.find("/Separations true"), std::string::npos);
  EXPECT_NE(ps.find("/SeparationOrder [/Cyan /Magenta /Yellow /Black ]"), std::string::npos);
  EXPECT_EQ(ps.find("/Trapping true"), std::string::npos);  // the platform's printers never trap
  // Colours managed for separations: the printer separates the page's own colours, which are not
  // tagged as device-independent.
  EXPECT_EQ(ps.find("CIEBased"), std::string::npos);

  // Made on the host, each page prints as a plate of each of its inks.
  settings.separationsInRIP = 0;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 8u);
  const std::string host = Read(spool).substr(ps.size());  // the spool file grows
  EXPECT_EQ(host.find("/Separations true"), std::string::npos);
  EXPECT_NE(host.find("%%Pages: 8\n"), std::string::npos);
}

// The GDI session: three events a sheet, then the end; a cancel is one error event that says so.
TEST(GdiSession, ReportsEachSheetAndACancel) {
  vexel::DeviceDescription d;
  d.dpi_x = d.dpi_y = 10;
  d.physical_width = d.physical_height = d.printable_width = d.printable_height = 10;
  const Ref<vexel::MemoryDevice> device = vexel::MemoryDevice::Make(d);
  ASSERT_GT(device->StartDoc({}), 0);
  const auto run = [&](int32_t sheets, int cancel_after) {
    print::GdiSession session(*device, sheets);
    std::string seen;
    for (int n = 0;; ++n) {
      const Ref<const vexel::ValueDict> event = session.NextPrintEvent();
      const std::string_view id = *vexel::PrintGetString(*event, "eventID");
      seen += std::string(id);
      if (const auto page = vexel::PrintGetNumber(*event, "pageNumber", true)) {
        seen += std::to_string(int(*page));
      }
      if (id == "DrawPage") {
        EXPECT_TRUE(vexel::PrintGetPointer(*event, "targetPort"));
      }
      if (id == "Error") {
        EXPECT_EQ(vexel::PrintGetString(*event, "errorText"), print::kGdiCancelText);
        bool cancelled = false;
        print::HandleGdiError(*event, cancelled);
        EXPECT_TRUE(cancelled);
      }
      seen += ' ';
      if (id == "EndPrinting") break;
      if (n == cancel_after) session.Cancel();
    }
    return seen;
  };
  EXPECT_EQ(run(2, -1), "BeginPage0 DrawPage0 EndPage0 BeginPage1 DrawPage1 EndPage1 EndPrinting ");
  EXPECT_EQ(run(2, 1), "BeginPage0 DrawPage0 Error EndPrinting ");
  EXPECT_EQ(run(0, -1), "EndPrinting ");
  device->AbortDoc();
}

// What the job makes of the session's errors: the cancels, then a lack of memory and the rest.
TEST(GdiSession, ErrorsThatCancelAndErrorsThatFail) {
  struct Case {
    const char* component;
    int code;
    const char* text;
    KSErrorCode raised;  // kNoError: a cancel
  };
  const Case cases[] = {{"VexelPrint", 5, "", kNoError},
                        {"QTX", 2, "", kNoError},
                        {"Other", 9, "at WinGDIPort: Cancel now", kNoError},
                        {"QTX", 1, "", kErrNoMemory},
                        {"VexelPrint", 4, "", kErrInternal}};
  for (const Case& c : cases) {
    Ref<vexel::ValueDict> event = vexel::NewPrintDict();
    vexel::PrintPutString(*event, "eventID", "Error");
    vexel::PrintPutNumber(*event, "errCodeAsInt", c.code);
    vexel::PrintPutString(*event, "errorComponent", c.component);
    vexel::PrintPutString(*event, "errorText", c.text);
    bool cancelled = false;
    EXPECT_EQ(Try([&] { print::HandleGdiError(*event, cancelled); }), c.raised) << c.component;
    EXPECT_EQ(cancelled, c.raised == kNoError) << c.component;
  }
}

// How dark an ink prints, from its process equivalent.
TEST(Plates, NeutralDensityOfAnInk) {
  EXPECT_FLOAT_EQ(print::NeutralDensity(0, 0, 0, 0), 0.001f);
  EXPECT_NEAR(print::NeutralDensity(0, 0, 0, 1), 1.7 * 1.02, 1e-5);
  EXPECT_NEAR(print::NeutralDensity(1, 0, 0, 0), 1.7 * 0.366, 1e-5);
  EXPECT_NEAR(print::NeutralDensity(0.5f, 0, 0, 0),
              -1.7 * std::log10(1 - (1 - std::pow(10, -0.366)) * 0.5), 1e-5);
}

// A spot's plate density comes from its full tint in CMYK, whatever the space its tint is given in.
TEST_F(DocumentTest, PlatesTakeTheDensityOfASpotFromItsTintInCmyk) {
  const auto tint = [](const char* space, const char* full) {
    return std::string("[/Separation/") + space + "Ink/" + space +
           " <</FunctionType 2/Domain[0 1]/C0" + full + "/C1" + full + "/N 1>>]";
  };
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 10]/Contents 4 0 R/Resources<</ColorSpace<<"
       "/A " +
           tint("DeviceCMYK", "[1 0 0 0]") + "/B " + tint("DeviceRGB", "[1 1 1]") + "/C " +
           tint("DeviceGray", "[0]") + ">>>>>>",
       StreamObject("",
                    "/A cs 1 scn 0 0 10 10 re f /B cs 1 scn 10 0 10 10 re f "
                    "/C cs 1 scn 20 0 10 10 re f")}));
  PDPrintSettings settings{};
  print::GatheredPlates gathered;
  print::GatherPlates(doc, 0, 0, settings, gathered);
  std::map<std::string, float> density;
  for (const PDSeparationPlate& plate : gathered.plates) {
    density[KSAtomGetString(plate.Colorant)] = plate.Density;
  }
  ASSERT_EQ(density.size(), 7u);
  EXPECT_NEAR(density["DeviceCMYKInk"], print::NeutralDensity(1, 0, 0, 0), 1e-5);
  // White takes no ink; black takes it all.
  EXPECT_LT(density["DeviceRGBInk"], 0.05f);
  EXPECT_GT(density["DeviceGrayInk"], 1.0f);
  EXPECT_FLOAT_EQ(density["Cyan"], 0.61f);
}

// A red page in layer L, which the document shows and whose usage under `event` turns to
// `state` when the automatic states of that event apply.
std::string RedLayerUnder(const std::string& event, const std::string& state) {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R]/D<</AS[<</Event/" + event +
           "/Category[/" + event + "]/OCGs[5 0 R]>>]>>>>>>",
       "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Properties<</L 5 0 R>>>>>>",
       StreamObject("", "/OC /L BDC 1 0 0 rg 0 0 72 72 re f EMC"),
       "<</Type/OCG/Name(L)/Usage<</" + event + "<</" + event + "State/" + state + ">>>>>>"});
}

// A layer that the automatic states of any event hide prints on no road: the PostScript job, a
// raster printer, a device context printed into directly.
TEST_F(PrinterTest, ALayerThatAnyEventHidesPrintsNowhere) {
  AddPrinter("raster", kRaster);
  const struct {
    const char* event;
    const char* state;
    bool printed;
  } cases[] = {{"View", "ON", true},
               {"View", "OFF", false},
               {"Print", "OFF", false},
               {"Export", "OFF", false}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.event) + " " + c.state;
    const PDDoc doc = Open(RedLayerUnder(c.event, c.state));
    const std::string postscript = PrintToString(doc, nullptr);
    EXPECT_EQ(postscript.find("1 0 0 setcolor") != std::string::npos, c.printed) << name;
    PDPrintSettings settings = DefaultSettings();
    const std::vector<std::pair<int, bool>> page = {{c.printed ? 0 : 255, true}};
    EXPECT_EQ(Pages(PrintWith(doc, "raster", settings, 1)), page) << name;
    // The automatic states apply here as the jobs above registered them to.
    const Ref<vexel::MemoryDevice> device = vexel::MemoryDevice::Make({.dpi_x = 10,
                                                                       .dpi_y = 10,
                                                                       .physical_width = 10,
                                                                       .physical_height = 10,
                                                                       .printable_width = 10,
                                                                       .printable_height = 10});
    ASSERT_EQ(print::PDPrintPageRangeToDC(doc, print::HandleOf(*device), nullptr), 1) << name;
    EXPECT_EQ(device->kept_pages().at(0).pixels[(5 * 10 + 5) * 3 + 2], c.printed ? 0 : 255) << name;
  }
}

// A printer prints the document's own layers, with their automatic states applied, on either
// road: a context that the caller puts in the settings is not the job's.
TEST_F(PrinterTest, APrinterPrintsTheDocumentsLayersNotTheSettingsContext) {
  AddPrinter("raster", kRaster);
  const std::string spool = printers_ / "spool.ps";
  AddPrinter("ps", std::string(kPostScript) + "spool file = " + spool + "\n");
  const PDDoc doc = Open(RedLayerUnder("View", "ON"));
  const Block<PDOCG> layer(PDDocGetOCGs(doc));
  const AutoFreeOCContext hidden(PDOCContextNewWithInitialState(doc));
  PDOCGSetCurrentState(layer.get()[0], hidden.get(), false);
  PDPrintSettings settings = DefaultSettings();
  settings.ocContext = hidden.get();
  const std::vector<std::pair<int, bool>> red = {{0, true}};
  EXPECT_EQ(Pages(PrintWith(doc, "raster", settings, 1)), red);
  ZolfPrintDocParams p = Params("ps");
  p.settings = &settings;
  ZolfPrintDoc(doc, &p);
  EXPECT_EQ(p.pagesPrinted, 1u);
  EXPECT_NE(Read(spool).find("1 0 0 setcolor"), std::string::npos);
  // The caller's context is the caller's still.
  EXPECT_EQ(settings.ocContext, hidden.get());
  EXPECT_FALSE(PDOCGGetCurrentState(layer.get()[0], hidden.get()));
}

TEST_F(PrinterTest, NothingPrintsForAnUnknownPrinterANameWithAPathOrACancel) {
  AddPrinter("raster", kRaster);
  std::ofstream(printers_ / "outside.printer") << kRaster;
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "out.pnm";
  for (const char* name : {"nobody", "../outside", "raster.printer", ""}) {
    ZolfPrintDocParams p = Params(name);
    p.outputFile = out.c_str();
    EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &p); }), kNoError) << name;
    EXPECT_EQ(p.pagesPrinted, 0u) << name;
    EXPECT_FALSE(IsPlainFile(String(out))) << name;
  }
  // A record used again says that the job it now asks for printed nothing.
  ZolfPrintDocParams p = Params("raster");
  p.outputFile = out.c_str();
  p.firstPage = p.lastPage = 0;
  ZolfPrintDoc(doc, &p);
  ASSERT_EQ(p.pagesPrinted, 1u);
  p.deviceName = "nobody";
  EXPECT_EQ(Try([&] { ZolfPrintDoc(doc, &p); }), kNoError);
  EXPECT_EQ(p.pagesPrinted, 0u);
  std::filesystem::remove(out);

  // A cancelled GDI job counts the pages that it printed, which its aborted document took back,
  // before its first page or after its last; -3 is the passthrough job's.
  for (const int answers : {0, 5, 1000}) {
    p = Params("raster");
    p.outputFile = out.c_str();
    int left = answers;
    p.cancelData = &left;
    p.cancelProc = [](PDDoc, void* data, void*) -> KSBool {
      return --*static_cast<int*>(data) < 0;
    };
    ZolfPrintDoc(doc, &p);
    const bool cancelled = left < 0;
    EXPECT_EQ(p.pagesPrinted, cancelled ? 0u : 2u) << answers;
    EXPECT_EQ(Pages(Read(out)).size(), cancelled ? 0u : 2u) << answers;
    std::filesystem::remove(out);
  }

  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  PDDocDenyPermission(doc, kPDPermObjDoc, kPDPermOpPrintLow);
  p.cancelProc = nullptr;
  EXPECT_RAISES(kErrNotPermitted, ZolfPrintDoc(doc, &p));
}

// A job whose output cannot be opened fails the print with that error, on a PostScript printer
// and on a raster one. The raster job logs it by its number alone.
TEST_F(PrinterTest, AnOutputThatCannotBeOpenedFailsThePrint) {
  AddPrinter("raster", kRaster);
  AddPrinter("ps", kPostScript);
  const PDDoc doc = Open(TwoColours());
  const std::string out = printers_ / "missing/out.ps";
  for (const auto& [name, logged] :
       {std::pair{"ps", kErrFileOpenFailed}, std::pair{"raster", 0x40000012u}}) {
    ZolfPrintDocParams p = Params(name);
    p.outputFile = out.c_str();
    EXPECT_RAISES(kErrFileOpenFailed, ZolfPrintDoc(doc, &p)) << name;
    EXPECT_FALSE(IsPlainFile(String(out))) << name;
    ASSERT_EQ(PDDocErrLogCount(doc), 1) << name;
    EXPECT_EQ(LoggedAt(doc, 0).code, logged) << name;
  }
}

// A job cancelled after its first sheet takes its pages back, as the platform's AbortDoc erases
// what the job drew: the spool file keeps the jobs before it and nothing more, on a raster printer
// and on a PostScript one.
TEST_F(PrinterTest, ACancelledJobLeavesTheSpoolFileAsItWas) {
  const PDDoc doc = Open(TwoColours());
  const struct {
    const char* name;
    std::string description, mark;  // the mark, once a page or once a job
    size_t marks;
  } kPrinters[] = {{"raster", kRaster, "P6\n10 10\n255\n", 2}, {"ps", kPostScript, "%%EOF", 1}};
  for (const auto& printer : kPrinters) {
    SCOPED_TRACE(printer.name);
    const std::string spool = printers_ / (std::string("spool.") + printer.name);
    AddPrinter(printer.name, printer.description + "spool file = " + spool);
    ZolfPrintDocParams p = Params(printer.name);
    ZolfPrintDoc(doc, &p);
    const std::string before = Read(spool);
    size_t marks = 0;
    for (size_t at = 0; (at = before.find(printer.mark, at)) != before.npos; ++at) ++marks;
    ASSERT_EQ(marks, printer.marks);
    int calls = 0;
    p.cancelData = &calls;
    // Asked as the job goes: the fourth comes once the first sheet is out, or the first page
    // written.
    p.cancelProc = [](PDDoc, void* data, void*) -> KSBool {
      return ++*static_cast<int*>(data) > 3;
    };
    ZolfPrintDoc(doc, &p);
    // The GDI job printed none of its pages; the passthrough job's spooler tells of the cancel.
    EXPECT_EQ(static_cast<int32_t>(p.pagesPrinted), printer.name == std::string("ps") ? -3 : 0);
    EXPECT_GT(calls, 3);
    EXPECT_TRUE(Read(spool) == before);
  }
}

TEST_F(PrinterTest, FontSettingsComeFromTheFirstSettingsFileOfTheResourceFolders) {
  std::ofstream(printers_ / "kestgx.ini") << "[WinFntSvr]\nTTToSysPrintDisabled=1\n";
  print::PDPrintReadFontSettings();
  EXPECT_FALSE(ThreadSlot<PrintFontSwitches>().T1ToTTDisabled);
  EXPECT_TRUE(ThreadSlot<PrintFontSwitches>().TTToSysPrintDisabled);
  std::filesystem::remove(printers_ / "kestgx.ini");
  print::PDPrintReadFontSettings();
  EXPECT_FALSE(ThreadSlot<PrintFontSwitches>().TTToSysPrintDisabled);
}

// The ink of each page of a stream of P6 pages of 72 by 72 pixels.
std::vector<int64_t> InkOfPages(const std::string& data) {
  std::vector<int64_t> pages;
  const std::string header = "P6\n72 72\n255\n";
  for (size_t at = 0; (at = data.find(header, at)) != data.npos; at += header.size()) {
    int64_t ink = 0;
    for (size_t i = 0; i < 72 * 72 * 3; ++i) ink += 255 - uint8_t(data[at + header.size() + i]);
    pages.push_back(ink);
  }
  return pages;
}

// A printer selects fonts by name, so text in a font that the system lacks prints in one made for
// it: the same letters, unless the settings file turns that off. A string with a control code
// keeps the font it has.
TEST_F(PrinterTest, TextPrintsInAFontInstalledForThePrinter) {
  AddPrinter("fine",
             "model = test raster\ndpi = 72\nphysical size = 72 72\nprintable size = 72 72\n"
             "planes = 3\n");
  const PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]/Contents 4 0 R"
               "/Resources<</Font<</F1 5 0 R>>>>>>",
               StreamObject("", "BT /F1 30 Tf 2 40 Td (Hg) Tj 0 -32 Td [(W\t) -100 (@)] TJ ET"),
               "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"}));
  const PDFont font = PDFontFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(doc), 5));
  ZolfPrintDocParams p = Params("fine");
  const std::string out = printers_ / "out.pnm";
  p.outputFile = out.c_str();
  ZolfPrintDoc(doc, &p);
  EXPECT_TRUE(font->converted_to_truetype);
  const std::vector<int64_t> converted = InkOfPages(Read(out));

  std::ofstream(printers_ / "kestgx.ini")
      << "[WinFntSvr]\nT1ToTTDisabled=1\nTTToSysPrintDisabled=1\n";
  font->converted_to_truetype = false;
  ZolfPrintDoc(doc, &p);
  std::filesystem::remove(printers_ / "kestgx.ini");
  EXPECT_FALSE(font->converted_to_truetype);
  const std::vector<int64_t> bound = InkOfPages(Read(out));
  ASSERT_EQ(converted.size(), 1u);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_GT(bound[0], 255 * 3 * 200);
  EXPECT_NEAR(double(converted[0]) / double(bound[0]), 1, 0.01);

  // Code 32 of a converted font is blank: a font that draws there prints in its own glyphs.
  const PDDoc bullets = Open(OnePagePdf(
      "/MediaBox[0 0 72 72]/Resources<</Font<</F1 5 0 R>>>>", "BT /F1 30 Tf 2 40 Td (H  ) Tj ET",
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica"
       "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[32/bullet]>>>>"}));
  ZolfPrintDoc(bullets, &p);
  EXPECT_EQ(PDDocErrLogCount(bullets), 0);
  EXPECT_FALSE(
      PDFontFromCosObj(CosDocGetObjByID(PDDocGetCosDoc(bullets), 5))->converted_to_truetype);
  ASSERT_EQ(InkOfPages(Read(out)).size(), 1u);
  EXPECT_GT(InkOfPages(Read(out))[0], 255 * 3 * 200);
}

// A black rectangle whose right edge falls within a pixel at 300 dpi.
std::string HalfBlack() { return OnePagePdf("/MediaBox[0 0 72 72]", "0 g 0 0 36.12 72 re f"); }

TEST_F(PrinterTest, ADocumentOfLowQualityPrintingPrintsAsACoarserBitmap) {
  AddPrinter("fine", "dpi = 300\nphysical size = 300 300\nprintable size = 300 300\nplanes = 1\n");
  const std::string out = printers_ / "out.pnm";
  const auto column_pair = [&](PDDoc doc) {
    ZolfPrintDocParams p = Params("fine");
    p.outputFile = out.c_str();
    ZolfPrintDoc(doc, &p);
    const std::string data = Read(out);
    const size_t at = data.find("255\n") + 4;
    const size_t row = at + 100 * 300;
    return std::make_pair(uint8_t(data[row + 150]), uint8_t(data[row + 151]));
  };
  const PDDoc fine = Open(HalfBlack());
  const auto [a, b] = column_pair(fine);
  EXPECT_NE(a, b);
  const PDDoc coarse = Open(HalfBlack());
  PDDocDenyPermission(coarse, kPDPermObjDoc, kPDPermOpPrintHigh);
  const auto [c, d] = column_pair(coarse);
  EXPECT_EQ(c, d);
  EXPECT_LT(c, 255);

  // A PostScript printer is sent the page as an image of 150 pixels an inch in place of its
  // paths.
  AddPrinter("ps", kPostScript);
  const auto postscript = [&](PDDoc doc) {
    ZolfPrintDocParams p = Params("ps");
    p.outputFile = out.c_str();
    ZolfPrintDoc(doc, &p);
    EXPECT_EQ(p.pagesPrinted, 2u);
    return Read(out);
  };
  const PDDoc paths = Open(TwoColours());
  const std::string vector = postscript(paths);
  EXPECT_EQ(vector.find("/Width 150"), std::string::npos);
  PDDocDenyPermission(paths, kPDPermObjDoc, kPDPermOpPrintHigh);
  const std::string bitmap = postscript(paths);
  EXPECT_NE(bitmap.find("/Width 150 /Height 150"), std::string::npos);
}

TEST_F(PrinterTest, TheSpoolerAnswersFromTheDescription) {
  AddPrinter("office", std::string(kRaster) + "duplex = yes\nprivate bytes = 0102\ncopies = 2\n");
  print::PrinterHandle printer = nullptr;
  ASSERT_TRUE(print::OpenPrinterW(u"office", &printer));
  EXPECT_EQ(print::GetPrinterDriverW(printer, 1)->name, u"test raster");
  EXPECT_FALSE(print::GetPrinterDriverW(printer, 3));
  const int32_t size = print::DocumentPropertiesW(printer, nullptr, nullptr, 0);
  EXPECT_EQ(size, int32_t(sizeof(ZolfDevModeW) + 2));
  std::vector<uint8_t> block(size_t(size), 0);
  auto* mode = reinterpret_cast<ZolfDevModeW*>(block.data());
  ZolfDevModeW asked{};
  asked.fields = kZolfDMCopies;
  asked.copies = 5;
  EXPECT_EQ(
      print::DocumentPropertiesW(printer, mode, &asked, print::kDMOutBuffer | print::kDMInBuffer),
      1);
  EXPECT_EQ(mode->copies, 5);
  EXPECT_EQ(mode->driverExtra, 2);
  EXPECT_EQ(block[sizeof(ZolfDevModeW) + 1], 2);
  EXPECT_EQ(std::u16string(mode->deviceName), u"office");
  EXPECT_TRUE(print::ClosePrinter(printer));
  EXPECT_EQ(print::DeviceCapabilitiesW(u"office", u"", print::kDCDuplex), 1);
  EXPECT_EQ(print::DeviceCapabilitiesW(u"office", u"", print::kDCCollate), 0);
  EXPECT_FALSE(print::OpenPrinterW(u"absent", &printer));
  EXPECT_EQ(print::PrinterLastError(), vexel::DeviceLastError::kInvalidParameter);
}

// Whatever allocation fails, a job on either kind of printer reports a failure and leaks nothing:
// it never ends as though it had printed, or had nothing to print.
TEST(PrinterFailures, AJobWithoutMemoryReportsIt) {
  const TempFolder folder;
  std::filesystem::create_directory(folder / "Printers");
  std::ofstream(folder / "Printers/raster.printer") << kRaster;
  std::ofstream(folder / "Printers/ps.printer") << kPostScript;
  const std::string path = folder / "in.pdf";
  WriteFile(path, TwoColours());
  const std::string out = folder / "out";
  const U16String resources = Utf8ToUtf16(String(folder.path()));
  const KSUTF16* folders[] = {resources.c_str()};
  ZolfInitData data{sizeof(ZolfInitData)};
  data.resourceFolders = folders;
  data.resourceFolderCount = 1;
  for (const char* printer : {"raster", "ps"}) {
    SCOPED_TRACE(printer);
    FailEachAllocation(
        [&] {
          const PDDoc doc =
              PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, true);
          const ScopeExit close([&] { PDDocClose(doc); });
          ZolfPrintDocParams p{};
          p.size = sizeof p;
          p.deviceName = printer;
          p.firstPage = p.lastPage = -1;
          p.annots = 1;
          p.outputFile = out.c_str();
          const KSErrorCode error = Try([&] { ZolfPrintDoc(doc, &p); });
          if (!error) {
            EXPECT_EQ(p.pagesPrinted, 2u);
          } else {
            // A page whose drawing ran short is logged as a page with errors, and output that
            // found no room as a failed write.
            EXPECT_TRUE(error == kErrNoMemory || error == kErrPageHasErrors ||
                        error == kErrFileWrite || error == kErrCosWrite)
                << std::hex << error;
          }
          RaiseIfError(error);
        },
        data);
  }
}

// Whatever allocation fails while the document's metadata is written out, the job fails with it
// rather than print without the metadata.
TEST(PrinterFailures, AJobThatCannotWriteItsMetadataFails) {
  const TempFolder folder;
  std::filesystem::create_directory(folder / "Printers");
  std::ofstream(folder / "Printers/ps.printer") << kPostScript;
  const std::string path = folder / "in.pdf";
  const std::string packet = WithStandardNames(WithStandardNames(
      "<x:xmpmeta xmlns:x=\"{x}\"><rdf:RDF xmlns:rdf=\"{rdf}\"><rdf:Description rdf:about=\"\" "
      "xmlns:dc=\"{dc}\"><dc:format>application/pdf (kept)</dc:format></rdf:Description>"
      "</rdf:RDF></x:xmpmeta>"));
  WriteFile(path, MakePdf({"<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R>>",
                           "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
                           "<</Type/Page/Parent 2 0 R>>",
                           StreamObject("/Type/Metadata/Subtype/XML", packet)}));
  const std::string out = folder / "out.ps";
  const U16String resources = Utf8ToUtf16(String(folder.path()));
  const KSUTF16* folders[] = {resources.c_str()};
  ZolfInitData data{sizeof(ZolfInitData)};
  data.resourceFolders = folders;
  data.resourceFolderCount = 1;
  FailEachAllocation(
      [&] {
        std::filesystem::remove(out);
        const PDDoc doc =
            PDDocOpen(PathName::FromString(path.c_str()).GetKSPathName(), nullptr, nullptr, true);
        const ScopeExit close([&] { PDDocClose(doc); });
        // The metadata is read before the job, so that only its writing can fail in it. (A
        // packet that the document cannot read is made again from its Info.)
        const bool kept =
            XMPSerializeForClient(PDDocGetXMPMeta(doc)).find("(kept)") != String::npos;
        ZolfPrintDocParams p{};
        p.size = sizeof p;
        p.deviceName = "ps";
        p.firstPage = p.lastPage = -1;
        p.outputFile = out.c_str();
        ZolfPrintDoc(doc, &p);
        EXPECT_EQ(ReadFile(out).find("application/pdf \\(kept\\)") != std::string::npos, kept);
      },
      data);
}

// Three squares apart, each an area of its own for the flattener when it is half transparent.
std::string ThreeSquares(bool transparent) {
  return MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 72 72]>>",
       "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</ExtGState<</H<</ca 0.5>>>>>>>>",
       StreamObject("", std::string(transparent ? "/H gs " : "") +
                            "1 0 0 rg 2 2 16 16 re f 28 28 16 16 re f 54 54 16 16 re f")});
}

// The caller's cancel procedure: it counts the asks while the first page prints, between its
// notifications, and the ask numbered `cancel_at` among them cancels.
struct Asks {
  HeardPrinting printing;
  int page_asks = 0, cancel_at = 0;
  static KSBool Ask(PDDoc, void* data, void*) {
    auto& asks = *static_cast<Asks*>(data);
    std::vector<std::string>& heard = asks.printing.heard;
    const auto heard_of = [&](const char* line) {
      return std::find(heard.begin(), heard.end(), line) != heard.end();
    };
    heard.push_back("ask");
    return heard_of("page 0") && !heard_of("done 0 0") && ++asks.page_asks == asks.cancel_at;
  }
};

// A page flattened whole tells the job how its flattening goes, on a printer of either kind: the
// caller's cancel procedure is asked once more for each area flattened, and a cancel answered
// there stops the flattening and the job.
TEST_F(PrinterTest, APageFlattenedWholeAsksTheCallersCancelProcedureForEachArea) {
  for (const auto& [name, description, cancelled] :
       {std::tuple{"raster", kRaster, 0}, std::tuple{"ps", kPostScript, -3}}) {
    SCOPED_TRACE(name);
    AddPrinter(name, std::string(description) + "spool file = " + printers_ / "spool");
    const char* const printer = name;
    const auto print = [&](bool transparent, int cancel_at) {
      Asks asks;
      asks.cancel_at = cancel_at;
      ZolfPrintDocParams p = Params(printer);
      p.cancelProc = Asks::Ask;
      p.cancelData = &asks;
      ZolfPrintDoc(Open(ThreeSquares(transparent)), &p);
      return std::pair{asks.page_asks, static_cast<int32_t>(p.pagesPrinted)};
    };
    const auto [opaque, opaque_pages] = print(false, 0);
    EXPECT_EQ(opaque_pages, 1);
    EXPECT_EQ(print(true, 0), std::pair(opaque + 3, 1));
    // The first ask of the flattening cancels: no area after it asks, and no page prints.
    EXPECT_EQ(print(true, opaque + 1), std::pair(opaque + 1, cancelled));
  }
}

}  // namespace
}  // namespace zolf::test
