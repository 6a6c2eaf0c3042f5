// Drawing onto a host's surface by way of a layer of its own, and reading such a layer.

#include <vector>

#include "document/preferences.h"
#include "render/page/drawn_layer.h"
#include "render/page/page_fixture.h"
#include "runtime/atoms.h"
#include "zolf/hft.h"

namespace zolf::test {
namespace {

const char kCorners[] = "1 0 0 rg 0 0 10 10 re f 0 1 0 rg 30 30 10 10 re f";
// A blue square on the right, at the bottom.
const char kAnnotation[] = "/Annots[<</Subtype/Square/Rect[30 0 40 10]/AP<</N 1 0 R>>>>]";

class DrawnLayers : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    MakePage(kCorners, kAnnotation, {Form("0 0 1 rg 0 0 10 10 re f")});
  }

  template <class Proc>
  static Proc* Entry(int selector) {
    return reinterpret_cast<Proc*>(KSGetHFTByNameAndVersion(atoms::RaroRudu, 0)[selector]);
  }
  using BaseAddr = void*(const PDDrawnLayerRec*, int32_t);
  using ByteWidth = int32_t(const PDDrawnLayerRec*, int32_t);
  using Destroy = void(PDDrawnLayerRec*);
  using ImageBaseAddr = void*(const PDDrawnLayerRec*, int32_t*);
};

TEST_F(DrawnLayers, AreReadThroughTheTable) {
  BaseAddr* const base_addr = Entry<BaseAddr>(427);
  ByteWidth* const byte_width = Entry<ByteWidth>(428);
  Destroy* const destroy = Entry<Destroy>(429);
  ImageBaseAddr* const image_base_addr = Entry<ImageBaseAddr>(529);

  PDDrawnLayerRec* const drawn =
      PDDrawnLayerNew({0, 0, kSide, 20}, vexel::ColorFamily::kRgb, false).release();
  PDPageDrawToLayer(page, *drawn, {}, {.options = DrawOptions::FromFlags(kPDDrawAnnots)});
  const auto* base = static_cast<const uint8_t*>(base_addr(drawn, 0));
  const int32_t row_bytes = byte_width(drawn, 0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(row_bytes, kSide * 4);
  // Alpha first; nothing shows where nothing was drawn, the annotation included.
  const auto pixel = [&](int x, int y) {
    const uint8_t* at = base + y * row_bytes + x * 4;
    return std::vector<int>(at, at + 4);
  };
  EXPECT_EQ(pixel(5, 5), (std::vector<int>{255, 255, 0, 0}));
  EXPECT_EQ(pixel(35, 5)[0], 0);
  EXPECT_EQ(pixel(15, 15)[0], 0);
  EXPECT_EQ(base_addr(drawn, 1), nullptr);
  EXPECT_EQ(byte_width(drawn, -1), 0);
  int32_t image_row_bytes = -1;
  EXPECT_EQ(image_base_addr(drawn, &image_row_bytes), base);
  EXPECT_EQ(image_row_bytes, row_bytes);

  // An image that stands alone serves every index; a record without one gives nothing.
  auto* alone = new PDDrawnLayerRec;
  alone->image = drawn->image;
  EXPECT_EQ(base_addr(alone, 3), base);
  EXPECT_EQ(byte_width(alone, 3), row_bytes);
  alone->image = nullptr;
  EXPECT_EQ(image_base_addr(alone, &image_row_bytes), nullptr);
  EXPECT_EQ(image_row_bytes, 0);
  EXPECT_EQ(base_addr(nullptr, 0), nullptr);
  destroy(alone);
  destroy(nullptr);
  destroy(drawn);
}

TEST_F(DrawnLayers, ComposeTheContentAloneOntoTheSurface) {
  const KSFixedRect lower_half = {0, Fixed(20), Fixed(kSide), 0};
  PDSurface surface = Surface(kPDSurfaceRGB, 3);
  const auto draw = [&](void* window, PDSurface* onto) {
    PDPageDrawContentsToWindow(page, window, onto, false, &kIdentity, &lower_half, nullptr,
                               nullptr);
  };
  draw(nullptr, &surface);
  EXPECT_EQ(ColorsAt({{5, 5}, {35, 5}, {15, 15}}), "400 004 444");

  const ScopedValue compositing(Prefs().window_compositing, KSBool{true});
  surface = Surface(kPDSurfaceRGB, 3);
  draw(nullptr, &surface);
  EXPECT_EQ(ColorsAt({{5, 5}, {35, 5}, {15, 15}, {35, 35}}), "400 444 444 222");
  EXPECT_RAISES(kErrRasterPort, draw(this, &surface));
  EXPECT_RAISES(kErrRasterPort, draw(nullptr, nullptr));

  // An operator's error is logged, the page is marked, and the rest of the content shows.
  MakePage(std::string("1 re ") + kCorners);
  surface = Surface(kPDSurfaceRGB, 3);
  draw(nullptr, &surface);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 15}, {35, 35}}), "400 444 222");
  EXPECT_EQ(Logged(), (Codes{kErrTooFewOperands, kErrPageHasErrors}));
}

}  // namespace
}  // namespace zolf::test
