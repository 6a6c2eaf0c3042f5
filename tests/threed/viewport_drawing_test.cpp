/*
 * Checks the way from a rendered 3D frame to what a PDF page holds or shows: turning, reordering
 * and resampling pixels, the poster stored as an annotation's appearance, live images and stills.
 * The Poster fixture restarts the library, puts one 3D annotation on a page and records the
 * announced changes. A test that draws loads the scripted run time first, then binds a viewport,
 * then draws, and at last reads the calls that the scripted instance has logged. Those logs prove
 * what was rendered, what was not and in which order.
 */
#include "threed/viewport_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/pages/detectors.h"
#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/on_page.h"
#include "threed/runtime_loader.h"
#include "threed/scene_instance.h"
#include "threed/view.h"
#include "threed/viewport_binding.h"
#include "threed_runtime/scripted_instance.h"
#include "zolf/annot.h"
#include "zolf/document.h"

namespace zolf::threed {
namespace {

// The record only points at the vector's bytes, so the vector must outlive it. The third field is
// the number of bytes in a row, at four bytes a pixel without padding.
XyvoPixelRecord Frame(std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  return {width, height, width * 4, pixels.data()};
}

TEST(ConvertPixels, TurnsTheFrameByTheRotation) {
  std::vector<uint8_t> two = {10, 20, 30, 255, 40, 50, 60, 255};
  std::array<uint8_t, 8> out{};
  // After the output come the bytes of a row, the padding at its end and the bytes of a pixel. A
  // quarter turn makes the 2 x 1 frame one pixel wide and two high, so a row has 4 bytes. Turning
  // by 90 puts the right pixel on top, turning by 270 the left one.
  PD3DConvertPixels(out.data(), 4, 0, 4, 90, Frame(two, 2, 1), nullptr);
  EXPECT_EQ(out, (std::array<uint8_t, 8>{40, 50, 60, 255, 10, 20, 30, 255}));
  PD3DConvertPixels(out.data(), 8, 0, 4, 180, Frame(two, 2, 1), nullptr);
  EXPECT_EQ(out, (std::array<uint8_t, 8>{40, 50, 60, 255, 10, 20, 30, 255}));
  PD3DConvertPixels(out.data(), 4, 0, 4, 270, Frame(two, 2, 1), nullptr);
  EXPECT_EQ(out, (std::array<uint8_t, 8>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(ConvertPixels, ThreeBytesSwapTheOuterOnesAndClearThePadding) {
  std::vector<uint8_t> one = {1, 2, 3, 255};
  std::array<uint8_t, 4> out = {9, 9, 9, 9};
  // Three bytes of colour and one of padding make the row of 4. Filling the output with 9 first
  // shows that the padding is written as 0 and not skipped.
  PD3DConvertPixels(out.data(), 4, 1, 3, 0, Frame(one, 1, 1), nullptr);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{3, 2, 1, 0}));
}

TEST(ConvertPixels, TheAlphaPlaneUndoesThePremultiplying) {
  // Each colour is multiplied by 255 and divided by its opacity, rounding down: 64 at 128 gives
  // 127 and 32 gives 63. The second pixel has opacity 0, where no division is possible, and keeps
  // its 7, 8, 9. The third is opaque and stays as it is. All three have their outer bytes
  // exchanged.
  std::vector<uint8_t> pixels = {64, 32, 0, 128, 7, 8, 9, 0, 200, 100, 50, 255};
  std::array<uint8_t, 9> out{};
  std::array<uint8_t, 3> alpha{};
  PD3DConvertPixels(out.data(), 9, 0, 3, 0, Frame(pixels, 3, 1), alpha.data());
  EXPECT_EQ(out, (std::array<uint8_t, 9>{0, 63, 127, 9, 8, 7, 50, 100, 200}));
  EXPECT_EQ(alpha, (std::array<uint8_t, 3>{128, 0, 255}));
  // A colour above its opacity cannot come from a premultiplied frame.
  std::vector<uint8_t> bad = {200, 0, 0, 100};
  EXPECT_RAISES(kErrNumberOutOfRange,
                PD3DConvertPixels(out.data(), 3, 0, 3, 0, Frame(bad, 1, 1), alpha.data()));
}

TEST(ResamplePixels, TakesTheNearestSourcePixels) {
  const std::vector<uint8_t> two = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1, 4 bytes a pixel
  std::vector<uint8_t> out(4 * 2 * 4);
  // Going from 2 x 1 to 4 x 2, columns 0 and 1 take the first source pixel, columns 2 and 3 the
  // second, and both rows repeat the only source row.
  PD3DResamplePixels(two.data(), 2, 1, 4, out.data(), 4, 2, 4);
  const std::vector<uint8_t> row = {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8};
  EXPECT_TRUE(std::equal(row.begin(), row.end(), out.begin()));
  EXPECT_TRUE(std::equal(row.begin(), row.end(), out.begin() + 16));
  // Shrinking takes every other pixel; three bytes a pixel go to four as opaque ones.
  const std::vector<uint8_t> four = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  std::vector<uint8_t> half(2 * 4);
  PD3DResamplePixels(four.data(), 4, 1, 3, half.data(), 2, 1, 4);
  EXPECT_EQ(half, (std::vector<uint8_t>{1, 1, 1, 255, 3, 3, 3, 255}));
  std::vector<uint8_t> three(3);
  // Going from four bytes to three drops the last byte and keeps the others in order; the outer
  // bytes are not exchanged here as they are when a frame is converted.
  PD3DResamplePixels(two.data(), 2, 1, 4, three.data(), 1, 1, 3);
  EXPECT_EQ(three, (std::vector<uint8_t>{1, 2, 3}));
  // Nothing is written for an empty side.
  std::vector<uint8_t> untouched = {9, 9, 9, 9};
  PD3DResamplePixels(two.data(), 0, 1, 4, untouched.data(), 1, 1, 4);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{9, 9, 9, 9}));
}

// The change callback is a plain function, registered with a null context, so what it hears is
// kept at namespace scope and the fixture clears it for each test.
std::vector<uint32_t> heard;

// An instance is announced here when it is created, before a test can get hold of it, so this is
// where its load_answer is set. The object may be null, in which case only the kind is recorded.
// The cast relies on the scripted run time being the one loaded in these tests.
void Listen(uint32_t kind, void* object, void*) {
  heard.push_back(kind);
  if (kind == kChangeInstanceCreated && object) {
    static_cast<scripted::ScriptedInstance*>(object)->load_answer = true;
  }
}

// Each test starts and ends with no run time loaded.
struct Unloaded {
  Unloaded() { test::RestartLibrary(test::InitData()); }
  ~Unloaded() { test::RestartLibrary(test::InitData()); }
};

// Unloaded is a base class, so its restart runs before the document below is made, and the closing
// one after the destructor has closed that document and removed the callback.
class Poster : public testing::Test, private Unloaded {
 protected:
  Poster() : pd_doc(PDDocCreate()), doc(PDDocGetCosDoc(pd_doc)) {
    heard.clear();
    PD3DRegisterChangeCallback(Listen, nullptr);
    static constexpr uint8_t kModel[] = {'U', '3', 'D', 0};
    annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
    annot.Put("3DD", PD3DCreate3DStream(doc, kModel, "U3D"));
    // The annotation measures 100 x 50 points. The frame sizes in the tests follow from this: 100
    // x 50 pixels at 72 per inch, 200 x 100 at 144 and 208 x 104 at 150.
    const double rect[] = {100, 100, 200, 150};
    annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
    PutOnPage(pd_doc, annot);
  }
  ~Poster() override {
    PD3DUnregisterChangeCallback(Listen, nullptr);
    PDDocClose(pd_doc);
  }
  // Returns a copy of the log, which has to be fetched again after more drawing. It does not make
  // a viewport or an instance, so both must exist before it is called.
  std::vector<std::string> Calls() {
    const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, false);
    return static_cast<scripted::ScriptedInstance*>(PD3DViewPortGetInstance(*viewport))->calls;
  }

  PDDoc pd_doc;
  CosDoc doc;
  CosDict annot;
};

TEST_F(Poster, NeedsAViewPortAndARunTime) {
  PD3DAnnotUpdatePoster(annot.handle(), 1);
  EXPECT_FALSE(annot.Has(atoms::AP));
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  PD3DAnnotUpdatePoster(annot.handle(), 1);
  EXPECT_FALSE(annot.Has(atoms::AP));
  // Neither call writes an appearance, yet one change is announced between them.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangePoster), 1);
}

TEST_F(Poster, BecomesTheAppearanceAt150PixelsPerInch) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  PD3DAnnotUpdatePoster(annot.handle(), 1);
  const CosStream form = annot.FindDict(atoms::AP).Get(atoms::N);
  ASSERT_TRUE(form);
  // Making the poster also sets the annotation's flags, to exactly print and read-only.
  EXPECT_EQ(annot.FindInt(atoms::F), static_cast<int32_t>(kPDAnnotPrint | kPDAnnotReadOnly));
  const CosStream image = form.FindDict(atoms::Resources).FindDict(atoms::XObject).Get("Im0");
  ASSERT_TRUE(image);
  // 100 points at 150 pixels per inch are 208.33 pixels and 50 points are 104.17; both are rounded
  // to the nearest whole pixel.
  EXPECT_EQ(image.FindInt(atoms::Width), 208);
  EXPECT_EQ(image.FindInt(atoms::Height), 104);
  EXPECT_TRUE(image.HasName(atoms::ColorSpace, atoms::DeviceRGB));
  EXPECT_FALSE(image.Has(atoms::SMask));
  const std::vector<std::string> calls = Calls();
  // Gives the position of the first such call. A call that was not made gets the size of the list,
  // so a comparison fails when its earlier call is missing.
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  EXPECT_LT(at("Render"), at("ReadPixels"));
  EXPECT_LT(at("ReadPixels"), at("FinishFrame"));
  EXPECT_LT(at("ReadPixels"), at("SetProperty 59"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProperty 85"), 2);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangePoster), 1);
}

// The poster is framed by the annotation's border, inset by half its width; without BS or
// Border it has none.
TEST_F(Poster, IsFramedByTheAnnotationsBorder) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  // Makes the poster anew each time before reading its content, so a border put on the annotation
  // between two calls shows in the second text.
  const auto content = [&] {
    PD3DAnnotUpdatePoster(annot.handle(), 1);
    const CosStream form = annot.FindDict(atoms::AP).Get(atoms::N);
    const Bytes bytes = form.ReadAll();
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string plain = content();
  EXPECT_NE(plain.find("Do"), std::string::npos);
  EXPECT_EQ(plain.find(" re"), std::string::npos);
  const CosDict style = CosDict::New(doc);
  style.PutInt(atoms::W, 2);
  annot.Put(atoms::BS, style);
  const std::string framed = content();
  // Half of the width 2 is 1, so the frame starts at 1, 1 and measures 100 - 2 by 50 - 2. The
  // stroke then stays inside the annotation's rectangle.
  EXPECT_NE(framed.find("1 1 98 48 re"), std::string::npos) << framed;
  EXPECT_NE(framed.find("2 w"), std::string::npos) << framed;
  EXPECT_NE(framed.find("Do"), std::string::npos);
}

// A frame past the bound is refused as a failed allocation would be, before anything is drawn.
TEST_F(Poster, FramesPastTheBoundAreRefused) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const double rect[] = {0, 0, 20000, 20000};
  // The rectangle is replaced before the viewport is bound, because a viewport keeps the one it
  // has worked out.
  annot.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  // At 72 pixels per inch this is a frame of 20000 x 20000, or 1.6 billion bytes at four a pixel.
  // That is still below the signed 32-bit limit, so a check for overflow alone would not refuse
  // it.
  EXPECT_RAISES(kErrNoMemory, PD3DViewPortRenderImage(*viewport, 72));
  EXPECT_RAISES(kErrNoMemory, PD3DAnnotUpdatePoster(annot.handle(), 1));
  EXPECT_FALSE(annot.Has(atoms::AP));
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 0);
}

TEST_F(Poster, WithoutRenderingTheRunTimeDrawsNothing) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  ASSERT_TRUE(PD3DAnnotGetViewPort(pd_doc, annot, true));
  // With 0 the appearance is still written, but the run time is neither asked to render nor read
  // for pixels.
  PD3DAnnotUpdatePoster(annot.handle(), 0);
  EXPECT_TRUE(annot.FindDict(atoms::AP).Get(atoms::N).IsStream());
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReadPixels"), 0);
}

TEST_F(Poster, ALiveViewKeepsTheUnturnedSizeAndTheResolution) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  viewport->mRotation = 90;
  const Ref<const vexel::Image> image = PD3DViewPortRenderImage(*viewport, 144);
  ASSERT_TRUE(image);
  // 144 pixels per inch double the 100 x 50 points, and the quarter turn does not exchange the
  // sides.
  EXPECT_EQ(image->info().width, 200);
  EXPECT_EQ(image->info().height, 100);
  EXPECT_FALSE(image->info().has_alpha);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProperty 32"), 2);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangeImageRendered), 1);
}

// A pending view's snapshot stands in for a rendering, resampled to the frame; one that gives no
// pixels is rendered.
TEST_F(Poster, APendingSnapshotStandsInForTheRendering) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  // The stream always holds two pixels of four bytes, while the width is the caller's: 2 matches
  // the bytes, and 0 describes a snapshot that gives no pixels.
  const auto snapshot = [&](int32_t width) {
    const CosDict attributes = CosDict::New(doc);
    attributes.PutInt(atoms::Width, width);
    attributes.PutInt(atoms::Height, 1);
    static constexpr uint8_t kPixels[] = {10, 20, 30, 255, 40, 50, 60, 255};
    return CosStream::New(doc, kPixels, attributes);
  };
  // The instance is asked for up front because Calls reads its log even though the first image
  // needs no rendering.
  ASSERT_TRUE(PD3DViewPortGetInstance(*viewport, true));
  SmartPointer<_t_PD3DView> pending(new _t_PD3DView);
  pending->mSnapshot = snapshot(2);
  // The viewport and the test share this view, so replacing its snapshot further down reaches the
  // viewport as well.
  viewport->mPendingView = pending;
  viewport->mViewChanged = true;
  const Ref<const vexel::Image> image = PD3DViewPortRenderImage(*viewport, 72);
  ASSERT_TRUE(image);
  // The image has the size of the frame at 72 pixels per inch, not the 2 x 1 of the snapshot.
  EXPECT_EQ(image->info().width, 100);
  EXPECT_EQ(image->info().height, 50);
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProperty 32"), 0);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kChangeImageRendered), 1);

  // The still of the current view takes the snapshot given, its bytes 2, 1, 0 a pixel.
  const CosStream still =
      PD3DViewPortCreateImage(*viewport, doc, 2, 1, 2, 1, true, 72, false, snapshot(2), false);
  ASSERT_TRUE(still);
  // Opened this way the stream gives decoded bytes, so the comparison is with pixels whatever
  // filter the image uses.
  StmPtr read(CosStreamOpenStm(still, kCosOpenFiltered));
  Bytes got;
  read->ReadAll(got);
  EXPECT_EQ(got, (Bytes{30, 20, 10, 60, 50, 40}));
  calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 0);

  // A width of 0 gives no pixels to stand in, so the run time has to render after all. The log
  // runs through the whole test, and its count of Render goes from 0 to 1.
  pending->mSnapshot = snapshot(0);
  ASSERT_TRUE(PD3DViewPortRenderImage(*viewport, 72));
  calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 1);
}

// With alpha the still has a soft mask of the frame's opacity, asked for after rendering; a turned
// page keeps the image's unturned size; without rendering the frame is opaque white.
TEST_F(Poster, AStillWithAlphaHasASoftMask) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  viewport->mRotation = 90;
  const auto decoded = [](CosStream stream) {
    StmPtr read(CosStreamOpenStm(stream, kCosOpenFiltered));
    Bytes got;
    read->ReadAll(got);
    return got;
  };
  // The first round renders and the second does not. Both give the same white and fully opaque
  // image, and the log afterwards must show a single Render.
  for (const bool render : {true, false}) {
    const CosStream still =
        PD3DViewPortCreateImage(*viewport, doc, 100, 50, 100, 50, render, 150, true, {}, false);
    ASSERT_TRUE(still);
    EXPECT_EQ(still.FindInt(atoms::Width), 208);
    EXPECT_EQ(still.FindInt(atoms::Height), 104);
    const CosStream mask = still.Get(atoms::SMask);
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask.HasName(atoms::ColorSpace, atoms::DeviceGray));
    EXPECT_TRUE(mask.HasName(atoms::Filter, atoms::FlateDecode));
    EXPECT_EQ(mask.FindInt(atoms::Width), 208);
    EXPECT_EQ(mask.FindInt(atoms::Height), 104);
    // The mask has one byte a pixel, 208 x 104 of them, and the image below three. All are 255:
    // opaque in the mask, white in the image.
    EXPECT_EQ(decoded(mask), Bytes(size_t{208} * 104, 255));
    EXPECT_EQ(decoded(still), Bytes(size_t{208} * 104 * 3, 255));
  }
  // A negative resolution is refused even when nothing is to be rendered.
  EXPECT_RAISES(kErrNumberOutOfRange, PD3DViewPortCreateImage(*viewport, doc, 100, 50, 100, 50,
                                                              false, -150, true, {}, false));
  const std::vector<std::string> calls = Calls();
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 1);
  // This chain fixes the order around the transparency step: it comes after the rendering and
  // before the pixels are read. The poster sets property 59 after reading; a still with alpha does
  // not set it at all.
  EXPECT_LT(at("Render"), at("SetProperty 78"));
  EXPECT_LT(at("SetProperty 78"), at("EnableTransparency"));
  EXPECT_LT(at("EnableTransparency"), at("SetProperty 85"));
  EXPECT_LT(at("SetProperty 85"), at("ReadPixels"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProperty 59"), 0);
}

// A turned page turns a 3D annotation's live picture with it, as it turns every annotation's
// appearance: the run time renders in the page's own orientation. The still is rendered as the
// turned page shows it. An annotation that names its page in P takes the page's rotation as one
// that does not.
TEST_F(Poster, ATurnedPageTurnsTheLiveViewWithItWhetherOrNotPNamesThePage) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const PDPage page = PDDocAcquirePage(pd_doc, 0);
  // The page is turned before any viewport is bound, and each viewport is then expected to have
  // taken up its rotation of 90.
  PDPageSetRotate(page, 90);
  PDPageRelease(page);
  const CosDict unnamed = CosDict::New(doc, CosKind::kIndirect);
  unnamed.PutName(atoms::Subtype, CosName::FromText(doc, "3D"));
  unnamed.Put("3DD", annot.Get("3DD"));
  const double rect[] = {100, 100, 200, 150};
  unnamed.Put(atoms::Rect, CosArray::NewNumbers(doc, rect));
  // P is removed once the annotation is on the page, so the viewport has to find the page, and
  // with it the rotation, without that key.
  PutOnPage(pd_doc, unnamed).Remove(atoms::P);
  const struct {
    const char* name;
    CosDict annot;
  } cases[] = {{"with P", annot}, {"without P", unnamed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto viewport = PD3DAnnotGetViewPort(pd_doc, c.annot, true);
    ASSERT_TRUE(viewport);
    EXPECT_EQ(viewport->mRotation, 90);
    auto* instance =
        static_cast<scripted::ScriptedInstance*>(PD3DViewPortGetInstance(*viewport, true));
    ASSERT_NE(instance, nullptr);
    instance->paint_first_pixel = true;
    // The still of 2 x 1 points: a 1 x 2 frame.
    ASSERT_TRUE(PD3DViewPortCreateImage(*viewport, doc, 2, 1, 2, 1, true, 72, false, {}, false));
    // The still's sides are exchanged for the quarter turn, while the live view further down keeps
    // 200 x 100 on the same viewport.
    EXPECT_EQ(instance->surface_width, 1);
    EXPECT_EQ(instance->surface_height, 2);
    // The live view: 100 x 50 points at 144 pixels per inch.
    const Ref<const vexel::Image> image = PD3DViewPortRenderImage(*viewport, 144);
    ASSERT_TRUE(image);
    EXPECT_EQ(instance->surface_width, 200);
    EXPECT_EQ(instance->surface_height, 100);
    EXPECT_EQ(image->info().width, 200);
    EXPECT_EQ(image->info().height, 100);
  }
}

// On a turned page the still is rendered as the page shows it, its sides exchanged by a quarter
// turn, and its pixels are turned back: the frame's top-left pixel lands where the page's turn
// puts the top-left of what the reader sees, and the image keeps the unturned size.
TEST_F(Poster, AStillForATurnedPageIsRenderedAsShownAndTurnedBack) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  auto* instance =
      static_cast<scripted::ScriptedInstance*>(PD3DViewPortGetInstance(*viewport, true));
  ASSERT_NE(instance, nullptr);
  // One marked pixel in an otherwise white frame is enough to tell the four turns apart by where
  // it ends up.
  instance->paint_first_pixel = true;
  // Pixels are counted row by row: in the 3 x 2 image 0 is the top left, 3 the bottom left, 5 the
  // bottom right and 2 the top right. The mark thus moves on by one corner with each quarter turn,
  // and the surface is 2 x 3 for 90 and 270.
  const struct {
    uint16_t rotation;
    int32_t surface_width, surface_height;
    size_t red;  // the red pixel's index in the 3 x 2 image
  } cases[] = {{0, 3, 2, 0}, {90, 2, 3, 3}, {180, 3, 2, 5}, {270, 2, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    viewport->mRotation = c.rotation;
    const CosStream still =
        PD3DViewPortCreateImage(*viewport, doc, 3, 2, 3, 2, true, 72, false, {}, false);
    ASSERT_TRUE(still);
    EXPECT_EQ(instance->surface_width, c.surface_width);
    EXPECT_EQ(instance->surface_height, c.surface_height);
    // The view is told the area as the turned page shows it.
    EXPECT_EQ(instance->last_camera.view_width, c.surface_width);
    EXPECT_EQ(instance->last_camera.view_height, c.surface_height);
    EXPECT_EQ(still.FindInt(atoms::Width), 3);
    EXPECT_EQ(still.FindInt(atoms::Height), 2);
    StmPtr read(CosStreamOpenStm(still, kCosOpenFiltered));
    Bytes got;
    read->ReadAll(got);
    // Starts from white and clears the second and third byte of the marked pixel, which leaves
    // red. For a rotation of 90 the index is 3, so bytes 10 and 11 become 0 and byte 9 stays 255.
    Bytes want(3 * 2 * 3, 255);
    want[c.red * 3 + 1] = want[c.red * 3 + 2] = 0;
    EXPECT_EQ(got, want);
  }
}

// An annotation prints its appearance unless its 3D content is switched on, when the live view
// prints in its place.
TEST_F(Poster, PrintsItsAppearanceUnlessItsSceneIsOn) {
  const CosDict square = CosDict::New(doc, CosKind::kIndirect);
  square.PutName(atoms::Subtype, atoms::Square);
  // Any annotation that is not 3D, such as this square, is printable; and so is a 3D one that has
  // no viewport yet.
  EXPECT_TRUE(PDAnnot3DPrintable(square));
  EXPECT_TRUE(PDAnnot3DPrintable(annot));
  const auto viewport = PD3DAnnotGetViewPort(pd_doc, annot, true);
  ASSERT_TRUE(viewport);
  // Having a viewport is not enough to stop the appearance from printing. Only switching it on
  // does, and switching it off again restores the first answer.
  EXPECT_TRUE(PDAnnot3DPrintable(annot));
  PD3DViewPortSetActive(*viewport, true, true);
  ASSERT_TRUE(PD3DViewPortIsActivated(*viewport));
  EXPECT_FALSE(PDAnnot3DPrintable(annot));
  PD3DViewPortSetActive(*viewport, false, true);
  EXPECT_TRUE(PDAnnot3DPrintable(annot));
}

TEST_F(Poster, ATransparentSceneMakesItsPageTransparent) {
  const CosDict page = CosDict::New(doc, CosKind::kIndirect);
  page.PutName(atoms::Type, atoms::Page);
  // The page is a bare dictionary outside the document's page tree; its Annots array is all the
  // check needs.
  page.Put(atoms::Annots, CosArray::New(doc, {annot}));
  EXPECT_FALSE(PDPageDetectTransparency(page, kVisitAnnots));
  const CosDict activation = CosDict::New(doc);
  // This one entry changes the answer. No run time is loaded and no viewport bound, so it is read
  // from the annotation's dictionary alone.
  activation.PutBool("Transparent", true);
  annot.Put("3DA", activation);
  EXPECT_TRUE(PDPageDetectTransparency(page, kVisitAnnots));
}

}  // namespace
}  // namespace zolf::threed
