#include <algorithm>
#include <thread>

#include "color/catalog.h"
#include "document/color_preferences.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "fonts/server/server.h"
#include "graphics/ports/raster_port.h"
#include "io/files/file.h"
#include "render/interpreter/drawing.h"
#include "render/page/blending_space.h"
#include "render/page/color_replacement.h"
#include "render/page/memory_drawing.h"
#include "render/page/page_drawing.h"
#include "render/page/page_fixture.h"
#include "render/page/thumbnail_drawing.h"
#include "render/resources/color_settings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/time/clock.h"
#include "zolf/hft.h"
#include "zolf/preferences.h"
#include "zolf/thumbnail.h"

namespace zolf::test {
namespace {

const char kRedCorner[] = "1 0 0 rg 0 0 10 10 re f ";
const char kHalfAlpha[] = "/Resources<</ExtGState<</H<</ca 0.5>>>>>>";

class Bitmaps : public PageTest {
 protected:
  int32_t SizeOf(KSAtom space, int bits, KSFixedRect area) {
    return PDPageDrawContentsToMemory(page, 0, &kIdentity, nullptr, 0, space, bits, &area, nullptr,
                                      0, nullptr, nullptr);
  }

  // The whole page in 8-bit RGB into the fixture's pixels, with the given drawing cabinet.
  PDRasterRecord RgbRecord(KSCab params) {
    return {.size = sizeof(PDRasterRecord),
            .color_space = atoms::DeviceRGB,
            .bits_per_component = 8,
            .params = params,
            .matrix = {1, 0, 0, 1, 0, 0},
            .destination = {0, kSide, kSide, 0},
            .buffer = pixels.data(),
            .buffer_size = static_cast<uint32_t>(pixels.size())};
  }

  // The page erased and drawn in 8-bit RGB through the drawing machine, with an empty cabinet.
  void DrawByMachine() {
    const CabPtr params(KSCabNew());
    const KSFloatMatrix identity = {1, 0, 0, 1, 0, 0};
    const PDRasterRect area = {0, kSide, kSide, 0}, none = {};
    Clear(3);
    PDPageDrawContentsToMemoryWithArgs(page, kCosNullObj, atoms::DeviceRGB, nullptr, nullptr, 8,
                                       params.get(), 0, nullptr, &identity, &area, &none,
                                       pixels.data(), pixels.size(), nullptr);
  }

  // The page erased and drawn in 8-bit RGB in the given colours, as no host's cabinet asks for.
  void DrawInUserColors(const ColorReplacement& colors) {
    Clear(3);
    DrawOptions options = DrawOptions::FromFlags(kPDDrawErase);
    options.user_colors = colors;
    const auto port = vexel::RasterPort::Make({.pixels = pixels.data(),
                                               .row_bytes = kSide * 3,
                                               .bounds = {0, 0, kSide, kSide},
                                               .color_space = vexel::ColorSpace::DeviceRgb()});
    PDPageDrawCore(page, *port, {.options = options});
  }
};

// Objects numbered from 1, the first the catalog.
std::string PdfOf(const std::vector<std::string>& objects) {
  std::string file = "%PDF-1.4\n";
  std::string table = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < objects.size(); ++i) {
    table += std::to_string(10000000000 + file.size()).substr(1) + " 00000 n \n";
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  return file + table + "trailer<</Size " + std::to_string(objects.size() + 1) +
         "/Root 1 0 R>>\nstartxref\n" + std::to_string(file.size()) + "\n%%EOF\n";
}

// A file on the disk whose bytes arrive only when the test hands them in.
class ArrivingFile {
 public:
  ArrivingFile(const std::string& path, std::string bytes)
      : bytes_(std::move(bytes)), record_(*KSGetDefaultFileSys()) {
    WriteFile(path, bytes_);
    record_.getFileFlags = [](KSMDFile) -> uint32_t {
      return kKSFileSlowTransfer | kKSFileUseMRead | kKSFileStillArriving;
    };
    record_.slot0D8 = [](KSMDFile, KSFile, const BlockPair32*, int32_t) {
      return KSErrorCode{kNoError};
    };
    file_ = File(PathName::Copy(&record_, PathName::FromString(path.c_str()).GetKSPathName()),
                 kKSFileRead);
    KSFileSetRaiseOnBytesNotReady(file_.get(), true);
  }

  KSFile get() const { return file_.get(); }
  void Push(size_t start, size_t end) {
    KSFilePushData(file_.get(), &bytes_[start], start, end - start);
  }

 private:
  const std::string bytes_;
  KSFileSysRec record_;
  File file_;
};

// An image whose data has not all arrived is left out, and what follows it is still drawn; once the
// data is there the image is drawn too.
TEST_F(Bitmaps, AnImageWhoseDataHasNotArrivedIsLeftOutAndTheRestDrawn) {
  constexpr int kImageSide = 200;
  std::string samples(kImageSide * kImageSide * 3, '\0');
  for (size_t green = 1; green < samples.size(); green += 3) samples[green] = '\xFF';
  const std::string padding = Stream("", std::string(100000, '%'));
  const std::string content =
      "1 0 0 rg 0 0 10 40 re f q 20 0 0 20 10 10 cm /I Do Q 0 0 1 rg 30 0 10 40 re f";
  const std::string bytes =
      PdfOf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
             "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 40]/Contents 4 0 R"
             "/Resources<</XObject<</I 6 0 R>>>>>>",
             Stream("", content), padding,
             Stream("/Subtype/Image/Width 200/Height 200/ColorSpace/DeviceRGB/BitsPerComponent 8",
                    samples),
             padding});
  const size_t image = bytes.find("stream\n", bytes.find("6 0 obj")) + 7;
  const size_t gap_start = image + 20000, gap_end = image + samples.size() - 20000;
  const TempFolder folder;
  ArrivingFile file(folder / "arriving.pdf", bytes);
  file.Push(0, gap_start);
  file.Push(gap_end, bytes.size());
  PDDoc arriving = PDDocOpenFromKSFile(file.get(), nullptr, false);
  page = SmartPDPage(arriving, 0);

  // The drawing that keeps what the content draws, and renders it in passes afterwards.
  const auto draw_by_machine = [&](IEDrawResult& result) {
    Clear(3);
    GXMachine machine({.doc = arriving, .content = page->dict},
                      vexel::RasterPort::Make({.pixels = pixels.data(),
                                               .row_bytes = kSide * 3,
                                               .bounds = {0, 0, kSide, kSide},
                                               .color_space = vexel::ColorSpace::DeviceRgb()}),
                      {.raise_if_busy = true});
    return Try([&] {
      for (int runs = 0; runs < 100 && !(result = machine.Draw()).done; ++runs) {
      }
    });
  };
  const std::string drawn = "400 222 004", whole = "400 040 004";
  for (const PDPageDrawFlags flags : {PDPageDrawFlags{0}, PDPageDrawFlags{kPDDrawRaiseIfBusy}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Draw(flags), kNoError) << flags;
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ColorsAt({{5, 20}, {20, 20}, {35, 20}}), drawn) << flags;
    EXPECT_NE(logged.find("(err 0x400a0013)"), std::string::npos) << logged;
  }
  IEDrawResult result;
  testing::internal::CaptureStderr();
  EXPECT_EQ(draw_by_machine(result), kNoError);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ColorsAt({{5, 20}, {20, 20}, {35, 20}}), drawn);
  EXPECT_TRUE(result.done && !result.images_complete);

  file.Push(gap_start, gap_end);
  EXPECT_EQ(Draw(kPDDrawRaiseIfBusy), kNoError);
  EXPECT_EQ(ColorsAt({{5, 20}, {20, 20}, {35, 20}}), whole);
  EXPECT_EQ(draw_by_machine(result), kNoError);
  EXPECT_EQ(ColorsAt({{5, 20}, {20, 20}, {35, 20}}), whole);
  EXPECT_TRUE(result.done && result.images_complete);
  page = {};
  PDDocClose(arriving);
}

TEST_F(Bitmaps, RowsArePaddedAndOddFormatsRefused) {
  MakePage("");
  EXPECT_EQ(SizeOf(atoms::DeviceGray, 1, {0, Fixed(2), Fixed(33), 0}), 16);
  EXPECT_EQ(SizeOf(atoms::DeviceRGB, 8, {0, Fixed(1), Fixed(1), 0}), 4);
  EXPECT_RAISES(kErrBadParameter, SizeOf(atoms::DeviceRGB, 1, kWholePage));
  EXPECT_RAISES(kErrBadParameter, SizeOf(atoms::Lab, 8, kWholePage));
  EXPECT_RAISES(kErrBadParameter, SizeOf(atoms::DeviceRGB, 8, {0, Fixed(1), 0, 0}));
  EXPECT_RAISES(kErrNumberOutOfRange,
                SizeOf(atoms::DeviceRGB, 8, {0, Fixed(32000), Fixed(32000), 0}));
  uint8_t small[8];
  EXPECT_RAISES(kErrBadParameter,
                PDPageDrawContentsToMemory(page, 0, &kIdentity, nullptr, 0, atoms::DeviceRGB, 8,
                                           &kWholePage, small, sizeof small, nullptr, nullptr));
}

TEST_F(Bitmaps, FlagsMatrixAndUpdateShapeThePicture) {
  MakePage(kRedCorner);
  Draw(0);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 222");
  Draw(kPDDrawErase | kPDDrawSwapComponents);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "004 444");

  const KSFixedRect strip = {0, Fixed(kSide), Fixed(4), 0};
  update = &strip;
  PDPageGetFlippedMatrix(page, &matrix);
  Draw();
  EXPECT_EQ(ColorsAt({{2, 35}, {2, 5}, {6, 35}}), "400 444 222");
}

// The thread's preferences add their rendering flags to those of every drawing.
TEST_F(Bitmaps, TheThreadsRenderingFlagsJoinEveryDrawings) {
  MakePage(kRedCorner);
  const ScopedValue erase(Prefs().render_flags, uint32_t{kPDDrawErase});
  Draw(0);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 444");
  EXPECT_TRUE(DrawOptions::FromCab(nullptr).Has(kPDDrawErase));
  const ScopedValue layers(Prefs().render_bit_20, KSBool{true});
  const ScopedValue preview(Prefs().ddr, KSBool{true});
  EXPECT_TRUE(DrawOptions::FromFlags(0).Has(kPDDrawPassLayers));
  EXPECT_TRUE(DrawOptions::FromFlags(0).Has(kPDDrawOutputPreview));
}

// The page is drawn to its end, so the drawing does not fail: the operator's error is logged, and
// the page is marked.
TEST_F(Bitmaps, AFailedOperatorCostsOnlyItselfEvenInsideThePagesGroup) {
  MakePage("/H gs 1 0 0 rg 0 0 10 10 re f 1 re 20 20 9 9 re f BT (a) Tj ET 0 0 g",
           kHalfAlpha + std::string("/Annots[<</Subtype/Square/Rect[30 0 40 10]/AP<</N 1 0 R>>>>]"),
           {Form(kRedCorner)});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}, {35, 5}}), "422 422 400");
  EXPECT_EQ(Logged(), (Codes{kErrTooFewOperands, kErrPageHasErrors}));
  // What ends the run still fails the drawing.
  MakePage(kRedCorner + std::string("1 re 1") + std::string(39, '0') + ". w 20 20 9 9 re f");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Draw(), kErrUnknownContentToken);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("HANDLER content_drawing.cpp line "), 0u) << logged;
  EXPECT_NE(logged.find(" (err 0x20070020)\n"), std::string::npos) << logged;
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), "400 444");
}

// A resource whose object cannot be read (here for a number out of range) draws nothing, and
// keeps nothing else of the page from drawing: the fault is logged.
TEST_F(Bitmaps, AResourceThatCannotBeReadCostsOnlyItself) {
  MakePage("1 0 0 rg 0 0 10 10 re f", "/Resources<</Font<</F1 1 0 R>>>>",
           {"<</Type/Font/Subtype/Type3/FontBBox[0 0 100000000000000000000000000000 1]>>"});
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), "400 444");
  EXPECT_EQ(Logged(), Codes{kErrNumberOutOfRange});
}

TEST_F(Bitmaps, EachKindOfProblemIsLoggedOnce) {
  MakePage("/A Do /B Do BT q Q ET");
  EXPECT_EQ(Draw(), kNoError);
  Draw();
  EXPECT_EQ(Logged(), (Codes{kErrXObjectNotFound, kErrIllegalInText}));
}

TEST_F(Bitmaps, CancellingStopsBetweenBatches) {
  std::string filler;
  for (int i = 0; i < 2000; ++i) filler += "q Q ";
  MakePage(kRedCorner + filler + "20 20 9 9 re f");
  cancel = [](void*) -> KSBool { return true; };
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), "400 444");
  EXPECT_TRUE(PDPageGetDrawCancelled(page));
}

// One operator that nobody knows may be an extension; two mark the page, and inside BX ... EX
// none counts.
TEST_F(Bitmaps, MoreThanOneUnknownOperatorMarksThePage) {
  const std::pair<std::string, Codes> cases[] = {
      {"foo ", {kErrUnknownToken}},
      {"foo bar ", {kErrUnknownToken, kErrPageHasErrors}},
      {"BX foo bar EX ", {}}};
  for (const auto& [unknown, logged] : cases) {
    MakePage(unknown + kRedCorner);
    EXPECT_EQ(Draw(), kNoError) << unknown;
    EXPECT_EQ(ColorsAt({{5, 5}}), "400") << unknown;
    EXPECT_EQ(Logged(), logged) << unknown;
  }
}

// A failed operator costs only itself, and is logged with its own code; the page is then marked,
// in one pass as through the drawing machine.
TEST_F(Bitmaps, AFailedOperatorMarksThePageOnEveryRoad) {
  MakePage(std::string(kRedCorner) + "/X re f 0 0 1 rg 20 20 9 9 re f");
  for (const bool by_machine : {false, true}) {
    SCOPED_TRACE(by_machine);
    doc->errors.Clear();
    if (by_machine) {
      DrawByMachine();
    } else {
      EXPECT_EQ(Draw(), kNoError);
    }
    EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), "400 004");
    EXPECT_EQ(Logged(), (Codes{kErrTooFewOperands, kErrPageHasErrors}));
  }
}

// A content whose data are damaged is drawn up to the damage, which then ends it as a stream that
// fails to read: in one pass that failure is raised, through the drawing machine it is not; either
// way the page is marked.
TEST_F(Bitmaps, DamagedContentIsDrawnUpToTheDamageAndFails) {
  const std::string damaged = Stream("/Filter/FlateDecode", "not flate at all");
  const std::string blue = Stream("", "0 0 1 rg 20 20 10 10 re f");
  const struct {
    std::vector<std::string> objects;
    const char* contents;
    const char* colors;  // at the red corner and at the blue square
  } cases[] = {
      {{damaged}, "1 0 R", "222 222"},
      {{Stream("", kRedCorner), damaged, blue}, "[1 0 R 2 0 R 3 0 R]", "400 222"},
      {{Stream("", kRedCorner), blue}, "[1 0 R 2 0 R]", "400 004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    const bool fails = c.objects.size() != 2;
    Open(c.objects, {std::string("/Contents ") + c.contents});
    page = SmartPDPage(doc, 0);
    PDPageSetMediaBox(page, kWholePage);
    EXPECT_EQ(Draw(0), fails ? kErrFileIO : kNoError);
    EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), c.colors);
    EXPECT_EQ(Logged(), fails ? Codes{kErrPageHasErrors} : Codes{});

    doc->errors.Clear();
    DrawByMachine();
    EXPECT_EQ(ColorsAt({{5, 5}, {25, 25}}), c.colors);
    EXPECT_EQ(Logged(), fails ? Codes{kErrPageHasErrors} : Codes{});
  }
}

int cancel_questions = 0;

// A host's cancel procedure may pump its messages, which is too slow for every batch of a page.
TEST_F(Bitmaps, TheCancelProcedureIsAskedAboutTwiceASecond) {
  std::string filler;
  for (int i = 0; i < 5000; ++i) filler += "q Q ";
  MakePage(kRedCorner + filler);
  cancel = [](void*) -> KSBool { return ++cancel_questions, false; };
  cancel_questions = 0;
  const uint64_t start = KSGetTickStamp();
  EXPECT_EQ(Draw(), kNoError);
  const uint64_t ticks = KSGetTickStamp() - start;
  EXPECT_GE(cancel_questions, 1);
  EXPECT_LE(cancel_questions, 1 + static_cast<int>(ticks / 30));
  EXPECT_EQ(ColorsAt({{5, 5}}), "400");
}

int16_t smoothing_seen = -1;

// A host that asks while a bitmap is drawn hears the drawing's smoothing; afterwards its own.
TEST_F(Bitmaps, TheThreadSmoothsAsTheDrawingDoesWhileItDraws) {
  std::string filler;
  for (int i = 0; i < 1000; ++i) filler += "q Q ";
  MakePage(kRedCorner + filler);
  Clear(3);
  PDPrefSetAntialiasLevel(kAntialiasLineArt);
  const KSCancelProc look = [](void*) -> KSBool {
    smoothing_seen = PDPrefGetAntialiasLevel();
    return false;
  };
  PDPageDrawContentsToMemory(page, kPDDrawErase, &matrix, nullptr, kPDSmoothText | kPDSmoothImage,
                             atoms::DeviceRGB, 8, &kWholePage, pixels.data(),
                             static_cast<int32_t>(pixels.size()), look, nullptr);
  EXPECT_EQ(smoothing_seen, kAntialiasText | kAntialiasImages);
  EXPECT_EQ(PDPrefGetAntialiasLevel(), kAntialiasLineArt);
  EXPECT_EQ(ColorsAt({{5, 5}}), "400");
  PDPrefSetAntialiasLevel(0);
}

TEST_F(Bitmaps, AlphaComesFirstAndIsThePagesOwn) {
  MakePage("/H gs 1 0 0 rg 0 0 10 10 re f 1 re", kHalfAlpha);
  const CabPtr params(KSCabNew());
  KSCabPutBool(params.get(), "GetNonBlendedAlphaChannelValue", true);
  KSCabPutBool(params.get(), "DoLazyErase", true);
  const KSFloatMatrix identity = {1, 0, 0, 1, 0, 0};
  const PDRasterRect area = {0, kSide, kSide, 0}, none = {};
  Clear(4);
  EXPECT_EQ(PDPageDrawContentsToMemoryWithArgs(page, kCosNullObj, atoms::DeviceRGB, nullptr,
                                               nullptr, 8, params.get(), 0, nullptr, &identity,
                                               &area, &none, pixels.data(), pixels.size(), nullptr),
            pixels.size());
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "2400 0444");
  EXPECT_EQ(Logged(), (Codes{kErrTooFewOperands, kErrPageHasErrors}));
}

TEST_F(Bitmaps, TheLibraryTableDrawsWithACabinet) {
  using DrawWithCab = uint32_t(PDPage, KSCab, const KSDoubleMatrix*, const KSDoubleRect*, KSAtom,
                               uint32_t, const KSDoubleRect*, void*, uint32_t, KSCancelProc, void*);
  auto* const draw =
      reinterpret_cast<DrawWithCab*>(KSGetHFTByNameAndVersion(atoms::ZolfLibrary, 0)[54]);
  MakePage(kRedCorner + std::string("0 0 1 rg 20 20 10 10 re f"));
  const CabPtr params(KSCabNew());
  KSCabPutBool(params.get(), "DoLazyErase", true);
  const KSDoubleMatrix identity = {1, 0, 0, 1, 0, 0};
  const KSDoubleRect area = {0.4, kSide, kSide - 0.4, 0}, lower = {0, 15, kSide, 0};
  Clear(3);
  const auto size = static_cast<uint32_t>(pixels.size());
  EXPECT_EQ(draw(page, params.get(), &identity, &lower, atoms::DeviceRGB, 8, &area, nullptr, 0,
                 nullptr, nullptr),
            size);
  // The drawing retains no graphics, and marks the caller's cabinet so.
  EXPECT_TRUE(KSCabGetBool(params.get(), "NoRetainedGOTree", false));
  EXPECT_EQ(draw(page, params.get(), &identity, &lower, atoms::DeviceRGB, 8, &area, pixels.data(),
                 size, nullptr, nullptr),
            size);
  EXPECT_EQ(ColorsAt({{5, 5}, {12, 12}, {25, 25}}), "400 444 222");
  EXPECT_RAISES(kErrBadParameter, draw(page, nullptr, nullptr, nullptr, atoms::DeviceRGB, 8, &area,
                                       nullptr, 0, nullptr, nullptr));
}

// A drawing in memory copies the host's cabinet, and the copy carries none of the user's colours,
// so that even a colour out of range there is never read.
TEST_F(Bitmaps, MemoryDrawingsLeaveTheUsersColorsOutOfTheirCopy) {
  MakePage(kRedCorner);
  const CabPtr params(KSCabNew());
  KSCabPutBool(params.get(), "DoLazyErase", true);
  KSCabPutBool(params.get(), "UserPreferredColors", true);
  KSCabPutBool(params.get(), "OverrideAllColors", true);
  KSCabPutBool(params.get(), "DoLineArtToo", true);
  KSCabPutDouble(params.get(), "BackgroundB", 1);
  KSCabPutDouble(params.get(), "BackgroundR", 1e39);
  const KSDoubleMatrix identity = {1, 0, 0, 1, 0, 0};
  const KSDoubleRect area = {0, kSide, kSide, 0};
  Clear(3);
  const auto size = static_cast<uint32_t>(pixels.size());
  EXPECT_EQ(PDPageDrawContentsToMemoryEx(page, params.get(), &identity, nullptr, atoms::DeviceRGB,
                                         8, &area, pixels.data(), size, nullptr, nullptr),
            size);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 444");
  PDRasterRecord record = RgbRecord(params.get());
  Clear(3);
  EXPECT_EQ(PDPageRasterize(page, kCosNullObj, &record, nullptr), size);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 444");
}

// Without line art, only the background and what has its colour take colour A (blue here): the
// background is one closed rectangle, and a stroke may have its colour but is never it.
TEST_F(Bitmaps, TheUsersColorsFindTheBackgroundByItsClosedRectangle) {
  // A red square over the whole page: when it is the background, it is drawn blue.
  const std::string red = "1 0 0 rg 0 0 m 40 0 l 40 40 l 0 40 l ";
  const std::string red_upright_first = "1 0 0 rg 0 0 m 0 40 l 40 40 l 40 0 l ";
  const std::string blue_page = "004 004 004", red_page = "400 400 400";
  // A green strip on the left and a 10-point line across it, in the stroke colour set before.
  const std::string stroke = "0 1 0 rg 0 0 20 40 re f 10 w 0 20 m 20 20 l S";
  const struct {
    const char* path;
    std::string content;
    std::string colors;
  } cases[] = {
      {"four corners left open", red + "f", red_page},
      {"a line back to the start", red + "0 0 l f", blue_page},
      {"a close", red + "h f", blue_page},
      {"a line back and a close", red + "0 0 l h f", blue_page},
      {"a subpath after the close", red + "0 0 l h 0 0 m f", red_page},
      {"a line to another point", red + "1 1 l f", red_page},
      {"upright sides first, closed", red_upright_first + "h f", blue_page},
      {"a stroke in the background's colour", "1 0 0 rg 0 0 40 40 re f 1 0 0 RG " + stroke,
       "004 040 004"},
      {"a stroke in another colour", "1 0 0 rg 0 0 40 40 re f .5 G " + stroke, "222 040 004"},
      {"a stroke over no background", "1 0 0 rg 0 0 40 40 re 0 0 m f 1 0 0 RG " + stroke,
       "400 040 400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    MakePage(c.content);
    DrawInUserColors({.on = true, .background = {0, 0, 1}});
    // Points on the stroke's line, in the green strip below it, and clear of both.
    EXPECT_EQ(ColorsAt({{10, 20}, {10, 5}, {30, 20}}), c.colors) << c.content;
  }
}

// A proof's paper white goes beneath the drawing. Only the drawing itself chooses to apply it over
// what was drawn at the end: a host's cabinet that asks for it is not heard.
TEST_F(Bitmaps, AHostsCabinetDoesNotChooseWhenAProofsPaperWhiteIsApplied) {
  MakePage(kRedCorner);
  const CabPtr params(KSCabNew());
  for (const char* key : {"IsPrinting", "Proofing", "ProofPaperWhite"}) {
    KSCabPutBool(params.get(), key, true);
  }
  const auto draw = [&] {
    Clear(3);
    const PDRasterRecord record = RgbRecord(params.get());
    PDPageRasterize(page, kCosNullObj, &record, nullptr);
    return ColorsAt({{5, 5}, {20, 20}});
  };
  EXPECT_EQ(draw(), "400 444");
  KSCabPutBool(params.get(), "MattePageAtEnd", true);
  EXPECT_EQ(draw(), "400 444");
}

// Draws on a surface through the table's entry that takes the host's own drawing cabinet.
class CabinetOnSurface : public Bitmaps {
 protected:
  void SetUp() override {
    Bitmaps::SetUp();
    KSCabPutBool(params.get(), "DoLazyErase", true);
  }

  void DrawPage() { DrawPage(params.get()); }
  void DrawPage(KSCab cab, KSCancelProc cancel = nullptr) {
    using DrawWithCab = void(PDPage, void*, PDSurface*, KSBool, const KSDoubleMatrix*, KSCab,
                             const KSDoubleRect*, KSCancelProc, void*);
    auto* const draw =
        reinterpret_cast<DrawWithCab*>(KSGetHFTByNameAndVersion(atoms::PDModel, 0xD0000)[651]);
    const KSDoubleMatrix identity = {1, 0, 0, 1, 0, 0};
    PDSurface surface = Surface(kPDSurfaceRGB, 3);
    draw(page, nullptr, &surface, false, &identity, cab, nullptr, cancel, nullptr);
  }

  // Plain colours are drawn yellow, and the page blue.
  static constexpr ColorReplacement kYellowOnBlue = {
      .on = true, .includes_line_art = true, .background = {0, 0, 1}, .foreground = {1, 1, 0}};
  // The same asked of a host's cabinet.
  void PreferYellowOnBlue() {
    KSCabPutBool(params.get(), "UserPreferredColors", true);
    KSCabPutBool(params.get(), "DoLineArtToo", true);
    KSCabPutDouble(params.get(), "BackgroundB", 1);
    KSCabPutDouble(params.get(), "ForegroundR", 1);
    KSCabPutDouble(params.get(), "ForegroundG", 1);
  }

  const CabPtr params{KSCabNew()};
};

// In the user's colours the erased page takes the background, and plain colours the foreground.
// The copy of a host's cabinet carries none of them, nor reads a colour out of range there.
TEST_F(CabinetOnSurface, TheUsersColorsAreNotTakenFromAHostsCabinet) {
  MakePage("0 g 0 0 10 10 re f");
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "000 444");
  DrawInUserColors(kYellowOnBlue);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "440 004");

  PreferYellowOnBlue();
  KSCabPutDouble(params.get(), "ForegroundG", 1e39);
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "000 444");
}

// Bicubic resampling is a way of smoothing images, and asks for it alone.
TEST_F(CabinetOnSurface, BicubicResamplingSmoothsImages) {
  std::string stripes;
  for (int i = 0; i < 16 * 16; ++i) stripes += i % 2 ? '\xFF' : '\0';
  MakePage("40 0 0 40 0 0 cm BI /W 16/H 16/BPC 8/CS/G ID " + stripes + " EI");
  const auto draw = [&](const char* key) {
    const CabPtr cab(KSCabDup(params.get()));
    if (key) KSCabPutBool(cab.get(), key, true);
    DrawPage(cab.get());
    return pixels;
  };
  const std::vector<uint8_t> plain = draw(nullptr), smooth = draw("SmoothImage");
  EXPECT_NE(plain, smooth);
  EXPECT_EQ(draw("SmoothImageUsingBicubicResampling"), smooth);
}

// As in memory, the host's procedures hear the drawing's smoothing: the thread's, and the
// cabinet's.
TEST_F(CabinetOnSurface, TheThreadSmoothsAsTheDrawingDoesWhileItDraws) {
  std::string filler;
  for (int i = 0; i < 1000; ++i) filler += "q Q ";
  MakePage(kRedCorner + filler);
  KSCabPutBool(params.get(), "SmoothText", true);
  KSCabPutBool(params.get(), "SmoothImageUsingBicubicResampling", true);
  PDPrefSetAntialiasLevel(kAntialiasLineArt);
  const KSCancelProc look = [](void*) -> KSBool {
    smoothing_seen = PDPrefGetAntialiasLevel();
    return false;
  };
  smoothing_seen = -1;
  DrawPage(params.get(), look);
  EXPECT_EQ(smoothing_seen, kAntialiasText | kAntialiasLineArt);
  EXPECT_EQ(PDPrefGetAntialiasLevel(), kAntialiasLineArt);
  EXPECT_EQ(ColorsAt({{5, 5}}), "400");
  PDPrefSetAntialiasLevel(0);
}

// Black and white are matched to within a thousandth, the bound itself left out.
TEST_F(CabinetOnSurface, TakesNearlyBlackAsBlack) {
  MakePage(
      "0 0 0 0.999 k 0 0 10 10 re f 0.9995 0.9995 0.9995 0 k 10 0 10 10 re f "
      "/All cs 1 sc 20 0 10 10 re f 0.001 sc 0 10 10 10 re f 0.0005 sc 10 10 10 10 re f",
      "/Resources<</ColorSpace<</All[/Separation/All/DeviceGray<</FunctionType 2/Domain[0 1]"
      "/C0[1]/C1[0]/N 1>>]>>>>");
  DrawInUserColors(kYellowOnBlue);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {5, 15}, {15, 15}}), "101 440 440 444 004");
}

// A large image is drawn as a gray box where the thread's preference says so, whatever a host's
// cabinet asks; a map image always keeps its soft mask.
TEST_F(CabinetOnSurface, TheThreadSaysWhichImagesShowWhole) {
  const std::string black(3 * 256 * 256, '\0');
  const std::string image = "/Subtype/Image/ColorSpace/DeviceRGB/BitsPerComponent 8";
  MakePage("10 0 0 10 0 0 cm /L Do 1 0 0 1 2 0 cm /M Do",
           "/Resources<</XObject<</L 1 0 R/M 2 0 R>>>>",
           {Stream(image + "/Width 256/Height 256", black),
            Stream(image + "/Width 1/Height 1/SMask 3 0 R/Measure<</Subtype/GEO>>",
                   std::string("\xff\0\0", 3)),
            Stream("/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8/Width 1/Height 1",
                   std::string(1, '\0'))});
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 5}}), "000 444");
  KSCabPutBool(params.get(), "ShowLargeImages", false);
  KSCabPutBool(params.get(), "UseGISImageSMasks", false);
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}, {25, 5}}), "000 444");

  Prefs().show_large_images = false;
  const ScopeExit restore([] { Prefs().show_large_images = true; });
  KSCabPutBool(params.get(), "ShowLargeImages", true);
  for (const KSCab cab : {params.get(), KSCab{nullptr}}) {
    DrawPage(cab);
    EXPECT_EQ(ColorsAt({{5, 5}}), "222") << (cab != nullptr);
  }
}

// A reference drawn for printing leaves out its target's annotations, as printing without them
// does; a host's cabinet cannot ask for that alone, as its copy leaves "IsPrintingRefXObj" out.
TEST_F(CabinetOnSurface, OnlyPrintingLeavesOutTheAnnotationsOfAReferencesTarget) {
  MakePage("0 0 1 rg 0 0 9 9 re f", "/Annots[<</Subtype/Square/F 4/Rect[0 0 9 9]/AP<</N 1 0 R>>>>]",
           {Form("0 1 0 rg 0 0 10 10 re f")});
  MakePage("/X Do", "/Resources<</XObject<</X 1 0 R>>>>",
           {Form("1 0 0 rg 0 0 10 10 re f", "/Ref<</F(1)/Page 0>>")});
  Prefs().ref_xobject_flags = 1;
  const ScopeExit restore([] { Prefs().ref_xobject_flags = 0; });
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}}), "040");
  KSCabPutBool(params.get(), "IsPrintingRefXObj", true);
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}}), "040");
  KSCabPutBool(params.get(), "IsPrinting", true);
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}}), "004");
  KSCabPutBool(params.get(), "UseAnnotFaces", true);
  DrawPage();
  EXPECT_EQ(ColorsAt({{5, 5}}), "040");
}

// An overprint preview of a page that needs a group of its own may blend in a press's profile.
TEST_F(Bitmaps, APreviewBlendsInTheProfileThatItsCabinetNames) {
  MakePage("0 0 1 rg 0 0 20 20 re f /H gs 1 0 0 rg 10 10 20 20 re f", kHalfAlpha);
  const auto draw = [&](bool preview, const char* profile) {
    const CabPtr params(KSCabNew());
    KSCabPutBool(params.get(), "DoLazyErase", true);
    KSCabPutBool(params.get(), "DisplayOverPrintPreview", preview);
    if (profile)
      KSCabPutText(params.get(), "BlendingProfileDesc", KSTextFromUnicode(profile, kKSUTF8));
    const KSDoubleMatrix identity = {1, 0, 0, 1, 0, 0};
    const KSDoubleRect area = {0, kSide, kSide, 0};
    Clear(3);
    PDPageDrawContentsToMemoryEx(page, params.get(), &identity, nullptr, atoms::DeviceRGB, 8, &area,
                                 pixels.data(), static_cast<uint32_t>(pixels.size()), nullptr,
                                 nullptr);
    return pixels;
  };
  const std::vector<uint8_t> plain = draw(true, nullptr);
  EXPECT_EQ(draw(false, kce::kDefaultPressCondition.data()), plain);
  EXPECT_EQ(draw(true, "No such profile"), plain);
  EXPECT_NE(draw(true, kce::kDefaultPressCondition.data()), plain);
  EXPECT_FALSE(BlendingProfilePreference());
  EXPECT_EQ(draw(true, nullptr), plain);
}

TEST_F(Bitmaps, TheToolTableRasterizesFromARecord) {
  using Rasterize = uint32_t(PDPage, CosObj, const PDRasterRecord*, const PDRasterCancel*);
  auto* const rasterize =
      reinterpret_cast<Rasterize*>(KSGetHFTByNameAndVersion(atoms::RaroRudu, 0xD0000)[514]);
  MakePage(kRedCorner);
  Clear(3);
  PDRasterRecord record = {.size = sizeof record,
                           .color_space = atoms::DeviceRGB,
                           .bits_per_component = 8,
                           .matrix = {1, 0, 0, 1, 0, 0},
                           .destination = {0, kSide, kSide, 0}};
  const auto size = static_cast<uint32_t>(pixels.size());
  EXPECT_EQ(rasterize(page, kCosNullObj, &record, nullptr), size);
  EXPECT_EQ(ColorsAt({{5, 5}}), "222");
  record.buffer = pixels.data();
  record.buffer_size = size - 1;
  EXPECT_RAISES(kErrBadParameter, rasterize(page, kCosNullObj, &record, nullptr));
  record.buffer_size = size;
  EXPECT_EQ(rasterize(page, kCosNullObj, &record, nullptr), size);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 222");

  EXPECT_RAISES(kErrBadParameter, rasterize(page, kCosNullObj, nullptr, nullptr));
  record.size = 0;
  EXPECT_RAISES(kErrBadParameter, rasterize(page, kCosNullObj, &record, nullptr));
}

TEST_F(Bitmaps, SurfacesAreDrawnOnAndWindowsRefused) {
  MakePage(kRedCorner);
  const auto draw = [&](void* window, PDSurface* surface) {
    PDPageDrawContentsToWindow(page, window, surface, false, &kIdentity, nullptr, nullptr, nullptr);
  };
  PDSurface surface = Surface(kPDSurfaceBGR, 3);
  draw(nullptr, &surface);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "004 444");
  EXPECT_RAISES(kErrRasterPort, draw(this, &surface));
  EXPECT_RAISES(kErrRasterPort, draw(nullptr, nullptr));

  const uint8_t colors[] = {250, 250, 250, 200, 0, 0, 0, 0, 0};
  uint8_t palette[768];
  EXPECT_FALSE(PDPageGetPalette(nullptr, &surface, palette));
  surface = Surface(kPDSurfaceIndexed, 1);
  surface.palette = colors;
  surface.paletteEntries = 3;
  draw(nullptr, &surface);
  EXPECT_EQ(pixels.front(), 1);
  EXPECT_EQ(pixels.back(), 0);
  EXPECT_TRUE(PDPageGetPalette(nullptr, &surface, palette));
  EXPECT_EQ(palette[3], 200);
  EXPECT_EQ(palette[9], 255);
}

// A gray surface shows the gray working space, the default one until the host chooses another,
// whether a page or an object is drawn on it. Gray content keeps its level.
TEST_F(Bitmaps, AGraySurfaceShowsTheGrayWorkingSpace) {
  const std::string red_then_gray = "1 0 0 rg 0 0 10 10 re f 0.5 g 10 0 10 10 re f";
  MakePage(red_then_gray, "", {Form(red_then_gray)});
  ColorPreferences& prefs = ColorPrefs();
  const ScopeExit restore([&] {
    prefs.choices.working_spaces[kGrayFamily] = nullptr;
    ++prefs.generation;
  });
  const struct {
    Ref<const kce::Profile> chosen;
    int red;
  } cases[] = {
      {nullptr, 129},
      {kce::Profile::FromCalibration(kce::ProfileSpace::kGray, {.gamma = {1, 1, 1}}), 57},
  };
  for (const auto& [chosen, red] : cases) {
    prefs.choices.working_spaces[kGrayFamily] = chosen;
    ++prefs.generation;
    for (const bool whole_page : {true, false}) {
      PDSurface surface = Surface(kPDSurfaceGray, 1);
      if (whole_page) {
        PDPageDrawContentsToWindow(page, nullptr, &surface, false, &kIdentity, nullptr, nullptr,
                                   nullptr);
      } else {
        PDDrawCosObjToWindow(Object(1), nullptr, &surface, false, &kIdentity, nullptr, nullptr,
                             nullptr);
      }
      EXPECT_EQ(pixels[5 * kSide + 5], red) << !!chosen << whole_page;
      EXPECT_EQ(pixels[5 * kSide + 15], 128) << !!chosen << whole_page;
    }
  }
}

// A drawing for the screen maps a profile's black point to the display's whatever the colour
// settings say; they decide only for printing and proofing.
TEST_F(Bitmaps, BlackPointCompensationIsTheSettingsChoiceOnlyForPrintingAndProofing) {
  const Ref<const kce::Profile> press = kce::Profile::Press();
  MakePage("/P cs 0 0 0 1 sc 0 0 40 40 re f", "/Resources<</ColorSpace<</P[/ICCBased 1 0 R]>>>>",
           {StreamObject(press->Data(), "/N 4")});
  const ScopeExit restore([] { PDPrefSetBlackPointCompensation(true); });
  const auto black = [&](bool compensate, PDPageDrawFlags purpose) {
    PDPrefSetBlackPointCompensation(compensate);
    EXPECT_EQ(Draw(kPDDrawErase | purpose), kNoError);
    return int{pixels[(20 * kSide + 20) * channels]};
  };
  // The press's black ink alone is not its darkest colour, so it stays a little above black.
  const int compensated = black(true, 0);
  EXPECT_EQ(black(false, 0), compensated);
  for (const PDPageDrawFlags purpose :
       {kPDDrawForPrinting, kPDDrawForPostScript, kPDDrawProofing}) {
    EXPECT_EQ(black(true, purpose), compensated) << purpose;
    EXPECT_GT(black(false, purpose), compensated + 3) << purpose;
  }
}

TEST_F(Bitmaps, ARecordOfParametersDrawsOnASurface) {
  MakePage(kRedCorner, "", {Form("0 0 1 rg 0 0 10 10 re f")});
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  PDPageDrawParams params = {.size = sizeof params,
                             .displayContext = &surface,
                             .matrix = kIdentity,
                             .flags = kPDDrawErase,
                             .updateRect = kWholePage};
  PDPageDrawContentsWithParams(page, &params);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "400 444");
  Clear(3);
  PDDrawCosObjWithParams(Object(1), &params);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "004 222");

  PDPageDrawParams in_window = params;
  in_window.window = this;
  EXPECT_RAISES(kErrRasterPort, PDPageDrawContentsWithParams(page, &in_window));
  Clear(3);
  PDPageDrawContentsPlacedWithParams(page, &params);
  EXPECT_EQ(ColorsAt({{5, 5}}), "400");
  PDDocDenyPermFlags(doc, kPDPermCopy);
  Clear(3);
  EXPECT_RAISES(kErrNotPermitted, PDPageDrawContentsPlacedWithParams(page, &params));
  EXPECT_EQ(ColorsAt({{5, 5}}), "222");
}

// An object is erased within its box, put in order, or everywhere when it has none. The update
// rectangle of the record plays no part, and a cancelled drawing is no failure.
TEST_F(Bitmaps, AnObjectIsErasedWithinItsBoxOrEverywhere) {
  const std::string blue = "0 0 1 rg 0 0 10 10 re f";
  MakePage("", "", {Stream("/Subtype/Form/BBox[20 20 0 0]", blue), Stream("/Subtype/Form", blue)});
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  PDPageDrawParams params = {.size = sizeof params,
                             .displayContext = &surface,
                             .matrix = kIdentity,
                             .flags = kPDDrawErase,
                             .updateRect = {0, Fixed(1), Fixed(1), 0}};
  PDDrawCosObjWithParams(Object(1), &params);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 15}, {30, 30}}), "004 444 222");
  Clear(3);
  PDDrawCosObjWithParams(Object(2), &params);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 15}, {30, 30}}), "004 444 444");
  params.cancelProc = [](void*) -> KSBool { return true; };
  EXPECT_EQ(Try([&] { PDDrawCosObjWithParams(Object(2), &params); }), kNoError);
}

TEST_F(Bitmaps, AFormIsDrawnAloneAndInTheUsersColors) {
  MakePage("", "", {Form("0 1 0 rg 0 0 10 10 re f 0 g 0 0 4 4 re f"), Form("1 re")});
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  const auto draw = [&](int number) {
    PDDrawCosObjToWindow(Object(number), nullptr, &surface, false, &kIdentity, nullptr, nullptr,
                         nullptr);
  };
  draw(1);
  EXPECT_EQ(ColorsAt({{2, 2}, {8, 8}, {20, 20}}), "000 040 222");
  // A drawing with no error procedure notes the failure where it caught it, and raises it.
  testing::internal::CaptureStderr();
  EXPECT_RAISES(kErrPageHasErrors, draw(2));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("HANDLER drawing.cpp line "), 0u) << logged;
  EXPECT_NE(logged.find(" (err 0x20070018)\n"), std::string::npos) << logged;

  ColorReplacementPreference() = {true, false, true, {0, 0, 1}, {1, 1, 0}};
  draw(1);
  EXPECT_EQ(ColorsAt({{2, 2}, {8, 8}}), "440 004");
  EXPECT_NEAR(AdjustColorContrast({1, 1, 1}, {0.6f, 0.6f, 0.6f}, 4.75)[0], 0.45, 0.01);
  EXPECT_EQ(AdjustColorContrast({0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, 20), (RgbColor{0, 0, 0}));
  // Walks of thousands of steps still end on the first readable colour they meet, short of black.
  const struct {
    RgbColor reference, color;
    double target;
    RgbColor found;
  } walks[] = {
      {{0.4f, 0.55f, 0.65f}, {0.35f, 0.4f, 0.95f}, 5.8, {0, 0, 0.0966091f}},
      {{0.05f, 1, 0.25f}, {0, 0.05f, 0.5f}, 15, {0, 0, 0.143723f}},
      {{0.6f, 0.95f, 0.2f}, {0.5f, 0.25f, 0.2f}, 15.1, {0.00661776f, 0, 0}},
  };
  for (const auto& walk : walks) {
    const RgbColor found = AdjustColorContrast(walk.reference, walk.color, walk.target);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(found[i], walk.found[i], 1e-6) << walk.target;
  }
}

// Without an error procedure, a problem that page drawing would only log ends the drawing of an
// object: what came before and after it is drawn, and the drawing raises.
TEST_F(Bitmaps, AProblemInAnObjectsContentIsRaised) {
  MakePage("", "",
           {Form("0 0 1 rg 0 0 4 4 re f /Missing Do 6 6 4 4 re f"),
            Form("0 0 1 rg 0 0 4 4 re f 1 2 3 4 5 6 7 cm 6 6 4 4 re f")});
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  for (const int number : {1, 2}) {
    Clear(3);
    testing::internal::CaptureStderr();
    EXPECT_RAISES(kErrPageHasErrors, PDDrawCosObjToWindow(Object(number), nullptr, &surface, false,
                                                          &kIdentity, nullptr, nullptr, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ColorsAt({{2, 2}, {8, 8}}), "004 004") << number;
  }
}

// A font that the resources lack is no problem of the object: its text is drawn in the stand-in,
// with or without an error procedure to hear of it.
TEST_F(Bitmaps, AMissingFontFailsNoDrawnObject) {
  MakePage("", "",
           {Form("0 0 1 rg 0 0 4 4 re f BT /Missing 1 Tf ET 6 6 4 4 re f"),
            Form("0 0 1 rg 0 0 4 4 re f BT /Missing 20 Tf 0 12 Td (H) Tj ET")});
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  EXPECT_EQ(Try([&] {
              PDDrawCosObjToWindow(Object(1), nullptr, &surface, false, &kIdentity, nullptr,
                                   nullptr, nullptr);
            }),
            kNoError);
  EXPECT_EQ(ColorsAt({{2, 2}, {8, 8}}), "004 004");
  Clear(3);
  PDPageDrawParams params = {
      .size = sizeof params, .displayContext = &surface, .matrix = kIdentity};
  EXPECT_EQ(Try([&] { PDDrawCosObjWithParams(Object(2), &params); }), kNoError);
  int inked = 0;
  for (int y = 12; y < 28; ++y) {
    for (int x = 0; x < 16; ++x) inked += ColorsAt({{x, y}}) == "004";
  }
  EXPECT_GT(inked, 10);
}

TEST_F(Bitmaps, AThumbnailShowsThePageFromTheTop) {
  MakePage("0 32 16 8 re f");
  PDDocCreateThumbs(doc, 0, 0, nullptr, nullptr, atoms::DeviceGray, 1, 0, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
  EXPECT_EQ(AsChars(page->dict.FindStream(atoms::Thumb).ReadAll()), "\x38\xf8\xf8\xf8\xf8");
}

// An 8-bit RGB thumbnail is drawn at four times its size and each of its pixels is the mean of a
// 4 x 4 block, rounded down: a bar 2.6 points wide touches, and so fills, two columns of the first
// pixel's block.
TEST_F(Bitmaps, AColourThumbnailAveragesADrawingAtFourTimesItsSize) {
  MakePage("0 g 0 0 2.6 40 re f");
  const int32_t side = kSide / 8;
  Bytes rows(size_t{side} * side * 3);
  const ThumbnailRequest request = {
      .format = {3, 8, {}}, .scale = kKSFixedOne / 8, .width = side, .height = side, .rows = rows};
  ASSERT_TRUE(DrawThumbnail(page, request));
  for (int32_t y = 0; y < side; ++y) {
    const uint8_t* row = &rows[static_cast<size_t>(y * side * 3)];
    EXPECT_EQ(std::string(row, row + 6), std::string("\x7f\x7f\x7f\xff\xff\xff", 6)) << y;
  }
}

// The engine's display profile reaches the per-user cache through thumbnails, and the cache is
// saved only when that changes what it holds.
TEST_F(Bitmaps, AThumbnailKeepsTheDisplayProfileInTheUserCache) {
  const TempFolder folder;
  const std::string path = folder / "cache";
  GXFntSvrSetCacheFile(String(path));
  const Ref<const kce::Profile> display_profile = kce::DisplayProfile();
  const ByteSpan display = display_profile->Data();
  for (bool first : {true, false}) {
    MakePage("0 32 16 8 re f");
    PDDocCreateThumbs(doc, 0, 0, nullptr, nullptr, atoms::DeviceRGB, 8, 0, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
    const Bytes& kept = GXFntSvrGetUserCache().GetBlob(kDisplayProfileSlot);
    EXPECT_TRUE(std::ranges::equal(kept, display));
    EXPECT_EQ(ReadFile(path).empty(), !first);
    std::remove(path.c_str());
  }
  GXFntSvrSetCacheFile(String());
}

// Each thread starts the library, and has a document, fonts and caches of its own.
class BitmapsOnAThread : public Bitmaps {
 public:
  std::vector<uint8_t> DrawOften() {
    const StartedLibrary library;
    MakePage(
        "0 1 1 0 k 0 0 9 9 re f /H gs BT /F 20 Tf 2 12 Td (Ab) Tj ET 9 0 0 9 30 0 cm "
        "BI /W 2/H 1/BPC 8/CS/G ID az EI",
        "/Resources<</ExtGState<</H<</ca 0.5>>>>"
        "/Font<</F<</Subtype/Type1/BaseFont/Times-Roman>>>>>>");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Draw(), kNoError);
    page = {};
    PDDocClose(doc);
    return pixels;
  }

 private:
  void TestBody() override {}
};

TEST(DrawingThreads, TwoDrawAlike) {
  std::vector<uint8_t> first, second;
  // A fixture saves and restores GoogleTest's flags, which no two threads may do at once.
  BitmapsOnAThread fixtures[2];
  std::thread one([&] { first = fixtures[0].DrawOften(); });
  std::thread other([&] { second = fixtures[1].DrawOften(); });
  one.join();
  other.join();
  EXPECT_EQ(first, second);
  EXPECT_LT(std::ranges::min(first), 100);
}

}  // namespace
}  // namespace zolf::test
