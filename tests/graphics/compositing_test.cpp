/*
 * Draws small boxes on a strip of four pixels and compares the bytes left there with values worked
 * out from the compositing formulas. The blend, group, knockout, soft mask and overprint tests
 * build leaves and groups, draw them over a known backdrop and read single pixels. As the strip is
 * one pixel high, the column alone tells which boxes overlap. The last test bypasses the canvas
 * and hands its own buffers to the port, to check how pixels are laid out in memory.
 */
#include "canvas.h"

namespace zolf::vexel::test {
namespace {

constexpr IntRect kStrip = {0, 0, 4, 1};
// Pixel 0 lies in kLeft alone, pixel 1 in both kLeft and kMiddle, and pixel 3 in neither, so these
// three show one box, the overlap and the bare backdrop.
constexpr Rect kAll = {0, 0, 4, 1}, kLeft = {0, 0, 2, 1}, kMiddle = {1, 0, 3, 1};

Ref<const Paint> Cmyk(float c, float m, float y, float k) {
  return Paint::Make(ConstantPaint{ColorSpace::DeviceCmyk(), {c, m, y, k}});
}

// The wanted levels are the blended values times 255. Multiply, for instance, gives 0.2 * 0.6 =
// 0.12, or 31, and 0.4 * 0.8 = 0.32, or 82.
TEST(Compositing, BlendModesFollowTheFormulas) {
  using enum BlendMode;
  // The backdrop is (0.2, 0.4, 0.8) and the source (0.6, 0.8, 0.4).
  const std::pair<BlendMode, Levels> cases[] = {
      {kNormal, {153, 204, 102}},     {kMultiply, {31, 82, 82}},     {kScreen, {173, 224, 224}},
      {kDifference, {102, 102, 102}}, {kDarken, {51, 102, 102}},     {kLighten, {153, 204, 204}},
      {kColorDodge, {128, 255, 255}}, {kColorBurn, {0, 64, 128}},    {kExclusion, {143, 143, 143}},
      {kHardLight, {92, 194, 163}},   {kOverlay, {61, 163, 194}},    {kSoftLight, {64, 138, 196}},
      {kHue, {66, 132, 0}},           {kSaturation, {67, 101, 169}}, {kColor, {74, 125, 23}},
      {kLuminosity, {143, 180, 255}}};
  for (const auto& [mode, wanted] : cases) {
    // Fresh canvases for each mode keep one result from becoming the backdrop of the next.
    Canvas rgb(kStrip), cmyk(kStrip, ColorSpace::DeviceCmyk());
    rgb->Draw(Box(kAll, Paint::Rgb(0.2, 0.4, 0.8)));
    rgb->Draw(Box(kAll, Paint::Rgb(0.6, 0.8, 0.4), {1, mode}));
    EXPECT_TRUE(Near(rgb.At(0, 0), wanted)) << static_cast<int>(mode);
    // Inks blend as their complements.
    cmyk->Draw(Box(kAll, Cmyk(0.8, 0.6, 0.2, 0)));
    cmyk->Draw(Box(kAll, Cmyk(0.4, 0.2, 0.6, 0), {1, mode}));
    // Black is 0 in both paints, so the first three inks are enough: 255 minus the ink must equal
    // the RGB level.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(255 - cmyk.At(0, 0)[c], wanted[c], 2);
  }
}

// Not isolated, one box gives 0.8 * 0.5 + 0.4 * 0.5 = 0.6 in the group, and the group's alpha
// takes it halfway back to 0.7, or 179. Isolated, the box has no backdrop to multiply with and
// stays 0.5 at a total alpha of 0.25, which gives 0.725, or 185. With knockout the second box
// replaces the first, so the overlap equals a single box.
TEST(Compositing, TheFourKindsOfGroup) {
  // Two half-transparent grays of 0.5 that multiply, on a backdrop of 0.8, in a group of alpha 0.5.
  const struct {
    bool isolated, knockout;
    int alone, overlapping;
  } cases[] = {{false, false, 179, 159},
               {false, true, 179, 179},
               {true, false, 185, 167},
               {true, true, 185, 185}};
  for (const auto& kind : cases) {
    Canvas canvas(kStrip, ColorSpace::DeviceGray());
    canvas->Draw(Box(kAll, Paint::Gray(0.8)));
    const Compositing multiply = {0.5, BlendMode::kMultiply};
    canvas->Draw(
        GroupOf({.transparency = Transparency{kind.isolated, kind.knockout, {}, {}, {0.5}}},
                Box(kLeft, Paint::Gray(0.5), multiply), Box(kMiddle, Paint::Gray(0.5), multiply)));
    EXPECT_TRUE(Near({canvas.At(0, 0)[0], canvas.At(1, 0)[0], canvas.At(3, 0)[0]},
                     {kind.alone, kind.overlapping, 204}))
        << kind.isolated << kind.knockout;
  }
}

// As opacity, the 0.5 leaves the inner shape whole: it knocks out all the black, and
// half-transparent white on white paper gives 255. As shape, it knocks out half the black and
// gives 128. Pixel 3 is outside the inner shape and stays black.
TEST(Compositing, KnockoutTellsShapeFromOpacity) {
  for (const bool alpha_is_shape : {false, true}) {
    Canvas canvas(kStrip, ColorSpace::DeviceGray());
    const auto inner =
        GroupOf({.transparency = Transparency{}},
                Box(kLeft, Paint::Gray(1), {0.5, BlendMode::kNormal, alpha_is_shape}));
    canvas->Draw(GroupOf({.transparency = Transparency{.knockout = true}}, Box(kAll), inner));
    EXPECT_TRUE(Near(canvas.At(0, 0), {alpha_is_shape ? 128 : 255}));
    EXPECT_EQ(canvas.At(3, 0), Levels{0});
  }
}

// Half-transparent green has alpha 0.5, so black through it gives 127. Its luminosity over the
// default backdrop is 0.59 * 0.5 = 0.295, which gives 180; over white it is 0.795, which gives 52.
// The inverting transfer turns the alpha of 0 outside the content into 1, so black shows in full
// there.
TEST(Compositing, SoftMasksUseBackdropAndTransfer) {
  const auto content = GroupOf({}, Box(kLeft, Paint::Rgb(0, 1, 0), {0.5}));
  const struct {
    SoftMaskInfo info;
    int inside, outside;
  } cases[] = {
      {{SoftMaskKind::kAlpha, content}, 127, 255},
      {{SoftMaskKind::kAlpha, content, {0, 0, 1, 1}, {}, {}, Ramp({1}, {0})}, 128, 0},
      {{SoftMaskKind::kLuminosity, content, kAll, ColorSpace::DeviceRgb()}, 180, 255},
      {{SoftMaskKind::kLuminosity, content, kLeft, ColorSpace::DeviceRgb(), {1, 1, 1}}, 52, 0}};
  for (const auto& mask : cases) {
    Canvas canvas({0, 0, 40, 1}, ColorSpace::DeviceGray());
    const Compositing masked = {.soft_mask = SoftMask::Make(mask.info)};
    canvas->Draw(Box({0, 0, 1, 1}, Paint::Gray(0), masked));
    // Pixel 0 tests the mask on a leaf and pixel 39 tests it on a group, far outside the mask's
    // own bounds, where the backdrop and transfer still decide the value.
    canvas->Draw(
        GroupOf({.transparency = Transparency{.compositing = masked}}, Box({1, 0, 40, 1})));
    EXPECT_TRUE(Near({canvas.At(0, 0)[0], canvas.At(39, 0)[0]}, {mask.inside, mask.outside}));
  }
}

TEST(Compositing, OverprintKeepsTheInksThatAreNotNamed) {
  // Each name gets the same fallback, yellow in the amount of the tint, so a channel other than
  // yellow shows that the name itself was recognised.
  const auto ink = [](const char* name) {
    return ColorSpace::Separation(name, ColorSpace::DeviceCmyk(), Ramp({0, 0, 0, 0}, {0, 0, 1, 0}));
  };
  const auto tint = [&](const char* name) { return Paint::Make(ConstantPaint{ink(name), {0.4f}}); };
  const struct {
    Ref<const Paint> paint;
    bool overprint, nonzero;
    Levels wanted;
  } cases[] = {{Cmyk(0, 1, 0, 0), false, true, {0, 255, 0, 0, 0}},
               {Cmyk(0, 1, 0, 0), true, false, {0, 255, 0, 0, 102}},
               {Cmyk(0, 1, 0, 0), true, true, {102, 255, 102, 102, 102}},
               {tint("Gold"), false, false, {0, 0, 0, 0, 102}},
               {tint("Cyan"), true, false, {102, 102, 102, 102, 102}},
               {tint("Unknown"), true, false, {0, 0, 102, 0, 102}},
               {tint("None"), false, false, {102, 102, 102, 102, 102}}};
  for (const auto& test : cases) {
    Canvas canvas(kStrip, ColorSpace::DeviceCmyk(), {ink("Gold")});
    // "All" puts 0.4, or 102, into the four process inks and the spot. A channel that then reads 0
    // was cleared, and one that still reads 102 was kept or repainted with the same tint.
    canvas->Draw(Box(kAll, tint("All")));
    Leaf leaf = Box(kAll, test.paint);
    leaf.rendering = {.overprint = test.overprint, .nonzero_overprint = test.nonzero};
    canvas->Draw(leaf);
    EXPECT_EQ(canvas.At(0, 0), test.wanted);
  }

  // A page group shows its spot over the process inks on a screen: yellow on cyan is green.
  Canvas screen(kStrip);
  Leaf spot = Box(kAll, Paint::Make(ConstantPaint{ink("Gold"), {1}}));
  // Without overprint the spot would clear the cyan below it, as the Gold case above does, and the
  // left half would come out yellow.
  spot.rendering.overprint = true;
  screen->Draw(
      GroupOf({.transparency = Transparency{true, false, ColorSpace::DeviceCmyk(), {ink("Gold")}}},
              Box(kLeft, Cmyk(1, 0, 0, 0)), spot));
  EXPECT_TRUE(Near(screen.At(0, 0), {0, 164, 0}));
  EXPECT_TRUE(Near(screen.At(3, 0), {255, 242, 0}));
}

TEST(RasterLayout, AlphaSwappedAndOneBit) {
  uint8_t pixels[8] = {};
  RasterPort::Make({pixels, 8, {5, 5, 7, 6}, ColorSpace::DeviceRgb(), {}, 8, true, true})
      ->Draw(Box({5, 5, 6, 6}, Paint::Rgb(1, 0.2, 0), {0.4}));
  // The bytes are alpha, blue, green, red, and the colour is not multiplied by alpha: red stays
  // 255 beside an alpha of 102. The bounds start at (5, 5), yet that pixel goes to the first byte.
  EXPECT_EQ(Levels(pixels, pixels + 8), (Levels{102, 0, 51, 255, 0, 0, 0, 0}));

  uint8_t bits[2] = {0xFF, 0xFF};
  // With a stride of -1 row 0 is bits[1] and row 1 is bits[0]. The box covers columns 1 and 2 of
  // row 1; clearing those bits, counted from the high end, turns 0xFF into 0x9F.
  RasterPort::Make({bits + 1, -1, {0, 0, 8, 2}, ColorSpace::DeviceGray(), {}, 1})
      ->Draw(Box({1, 1, 3, 2}, Paint::Gray(0.4)));
  EXPECT_EQ(Levels(bits, bits + 2), (Levels{0x9F, 0xFF}));
  // A row of one byte cannot hold eight RGB pixels, so Make refuses the layout.
  EXPECT_RAISES(kErrBadParameter,
                RasterPort::Make({bits, 1, {0, 0, 8, 2}, ColorSpace::DeviceRgb()}));
}

}  // namespace
}  // namespace zolf::vexel::test
