/*
 * Draws shapes, images, shadings, patterns and text, and checks them by total ink or by single
 * pixels. Areas are worked out by geometry and compared with the darkened area of a page of 100 by
 * 100 pixels. Specimens gathers leaves of many kinds, which the band test records into one picture
 * and the wild number test draws under extreme matrices. The last tests cover glyphs that refer to
 * themselves and display trees that are still growing or very deep.
 */
#include <cmath>
#include <numbers>

#include "canvas.h"

namespace zolf::vexel::test {
namespace {

constexpr IntRect kPage = {0, 0, 100, 100};
constexpr double kPi = std::numbers::pi;

// Black on a fresh page makes the ink equal to the covered area in pixels, with partly covered
// pixels counted in part.
double InkOf(const Leaf& leaf) {
  Canvas canvas(kPage);
  canvas->Draw(leaf);
  return canvas.Ink();
}

// The line is 60 long and 10 wide, so 600; round caps add a disc of radius 5, projecting ones 100.
// A width of 0 still draws one pixel wide. The corner's arms cover 775 together, to which a miter
// adds 25, a bevel 12.5 and a round join 6.25 * pi. A miter limit of 1.4 is just under the square
// root of 2 that a right angle needs, so it falls back to a bevel.
TEST(Paths, CoverTheirArea) {
  Path nested = Circle({50, 50}, 40);
  nested.AddRectangle(40, 40, 20, 20);
  const Path line = Through({{20, 50}, {80, 50}}), corner = Through({{20, 30}, {60, 30}, {60, 70}});
  // A line without length has no direction: a round cap still gives a disc, while a projecting one
  // gives nothing.
  const Path point = Through({{50, 50}, {50, 50}});
  using enum LineCap;
  // A dash of 25 starting at phase 10 paints 20 to 35 and 60 to 80, 35 in all, so 350. Dashes of
  // length 0 still get caps, three squares of 100. The final line is 2e9 long, so its dashes must
  // not be walked one by one; two fifths of the visible 100 by 10 gives 400.
  const std::pair<Ref<const Shape>, double> cases[] = {
      {Shape::Rectangle({10.25, 10.5, 20.5, 10.9}), 4.1},
      {Shape::Fill(nested), 1600 * kPi},
      {Shape::Fill(nested, FillRule::kEvenOdd), 1600 * kPi - 400},
      {Shape::Fill(Through({{-1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}})), 5000},
      {Shape::Stroke(line, {10}), 600},
      {Shape::Stroke(line, {10, kRound}), 600 + 25 * kPi},
      {Shape::Stroke(line, {10, kProjecting}), 700},
      {Shape::Stroke(line, {0}), 60},
      // Adjusted edges round one by one: 49.35 to 50.65 covers rows 49 and 50, 49.85 to 51.15
      // row 50 alone, and 46.53 to 53.47 rows 47 to 52.
      {Shape::Stroke(line, {.width = 1.3, .adjust = true}), 120},
      {Shape::Stroke(Through({{20, 50.5}, {80, 50.5}}), {.width = 1.3, .adjust = true}), 60},
      {Shape::Stroke(line, {.width = 6.94, .adjust = true}), 360},
      {Shape::Stroke(corner, {10}), 800},
      {Shape::Stroke(corner, {10, kButt, LineJoin::kMiter, 1.4}), 787.5},
      {Shape::Stroke(corner, {10, kButt, LineJoin::kBevel}), 787.5},
      {Shape::Stroke(corner, {10, kButt, LineJoin::kRound}), 775 + 6.25 * kPi},
      {Shape::Stroke(Circle({50, 50}, 30), {10}), 600 * kPi},
      {Shape::Stroke(point, {10, kRound}), 25 * kPi},
      {Shape::Stroke(point, {10, kProjecting}), 0},
      {Shape::Stroke(line, {.width = 10, .dashes = {25}, .dash_phase = 10}), 350},
      {Shape::Stroke(line, {.width = 10, .cap = kProjecting, .dashes = {0, 25}}), 300},
      {Shape::Stroke(Through({{-1e9, 50}, {1e9, 50}}), {.width = 10, .dashes = {2, 3}}), 400}};
  // The tolerance of about 0.8 percent is 6.5 at 800, tight enough to tell the miter from the
  // bevel at 787.5.
  for (const auto& [shape, area] : cases)
    EXPECT_NEAR(InkOf(Painted(shape)), area, 0.1 + area * 0.008);
}

TEST(Paths, HitTests) {
  // The stroke covers radii 25 to 35. The third box lies in the hole, so it does not touch the
  // ring; the corners of {28, 2, 32, 4} are 28.1 to 32.2 from the centre, all within the ring.
  const auto ring = Shape::Stroke(Circle({0, 0}, 30), {10});
  EXPECT_TRUE(ring->Contains({34, 0}));
  EXPECT_FALSE(ring->Contains({0, 0}));
  EXPECT_EQ(ring->Classify({-5, -5, 5, 5}), Overlap::kNone);
  EXPECT_EQ(ring->Classify({28, 2, 32, 4}), Overlap::kInside);
  EXPECT_EQ(ring->Classify({-50, -50, 50, 50}), Overlap::kPartial);
}

Ref<const Image> ImageOf(ImageInfo info, Bytes samples) {
  return Image::FromBuffer(std::move(info), std::move(samples));
}

// Samples are read from the high bits down, so 0x40 at one bit is 0, 1. Index 3 of a table of
// three is held to the last entry, 30. With {1, 0} as its range, a 3 of 15 becomes 0.8, or 204.
// The 4 by 2 image is averaged down: 0, 40, 80 and 120 give 60. The colour key compares all 16
// bits, so 0x4001 is painted though 0x4000 is not. Data too short for the image draws nothing, not
// even the first sample.
TEST(Images, SamplesOfEveryKind) {
  using enum ImageKind;
  const auto gray = ColorSpace::DeviceGray();
  const auto indexed = ColorSpace::Indexed(gray, Bytes{10, 20, 30});
  // In a stencil a 0 bit paints, so 0x40 lets the left pixel through. `half` is used with a matte
  // of 0, meaning that the 50 is already multiplied by its alpha: 50 + 255 * 127 / 255 = 177.
  const auto half = ImageOf({kAlpha, 2, 1, 8}, {128, 255}),
             left = ImageOf({kStencil, 2, 1, 1}, {0x40});
  const std::pair<Ref<const Image>, Levels> cases[] = {
      {ImageOf({kColor, 2, 1, 1, gray}, {0x40}), {0, 255}},
      {ImageOf({kColor, 2, 1, 1, indexed}, {0x40}), {10, 20}},
      {ImageOf({kColor, 2, 1, 2, indexed}, {0x70}), {20, 30}},
      {ImageOf({kColor, 2, 1, 4, gray, false, {{1, 0}}}, {0x3F}), {204, 0}},
      {ImageOf({kColor, 4, 2, 8, gray}, {0, 40, 0, 0, 80, 120, 0, 200}), {60, 50}},
      {ImageOf({kColor, 2, 1, 16, gray, false, {}, {{0x4000, 0x4000}}}, {0x40, 0, 0x40, 1}),
       {255, 64}},
      {ImageOf({kColor, 2, 1, 8, gray, true}, {0, 51, 100, 255}), {204, 100}},
      {ImageOf({kColor, 2, 1, 8, gray, false, {}, {}, left}, {7, 7}), {7, 255}},
      {ImageOf({kColor, 2, 1, 8, gray, false, {}, {}, half, {0}}, {50, 50}), {177, 50}},
      {ImageOf({kColor, 2, 1, 8, gray}, {0}), {255, 255}}};
  for (const auto& [image, wanted] : cases) {
    Canvas canvas({0, 0, 2, 1}, gray);
    canvas->Draw(Leaf::ForImage(image, Matrix::Scale(2, 1)));
    EXPECT_TRUE(Near({canvas.At(0, 0)[0], canvas.At(1, 0)[0]}, wanted, 1));
  }

  // The first row is at y = 1, here turned to the right of the page.
  Canvas canvas(kPage, gray);
  Leaf stencil = Painted(Shape::ImageArea(ImageOf({kStencil, 2, 2, 1}, {0x40, 0xC0})));
  // The matrix swaps x and y. The one painting sample, at the left of the first row, thus lands on
  // x 50 to 100 and y 0 to 50, a quarter of the page.
  stencil.matrix = {0, 100, 100, 0, 0, 0};
  canvas->Draw(stencil);
  EXPECT_EQ(canvas.At(75, 25), Levels{0});
  EXPECT_EQ(canvas.Ink(), 2500);
}

// The twelve boundary points go up the left side and around the square in steps of 33, followed by
// the corner colours in the same order. The four inner points of the tensor form are the ones that
// evenly spaced straight sides imply, so both forms give the same picture.
Bytes SquarePatch(bool tensor) {
  Bytes data = {0,  0,  0,  0,  33, 0,  66, 0, 99, 33, 99, 66, 99,
                99, 99, 99, 66, 99, 33, 99, 0, 66, 0,  33, 0};
  if (tensor) data.Append(Bytes{33, 33, 33, 66, 66, 66, 66, 33});
  data.Append(Bytes{0, 0, 0, 0, 255, 0, 255, 255, 0, 255, 0, 0});
  return data;
}

// All five describe one square from 0 to 99 with red rising along x and green along y. The program
// {0} leaves its inputs x and y on the stack and adds 0 for blue. In the triangle mesh the last
// vertex has flag 1 and shares an edge with the first triangle.
Vector<Ref<const Paint>> Shadings() {
  const auto formula = Function::Make({{}, {}}, {{}, {}, {}}, *CalculatorProgram::Parse("{0}"));
  return {Shaded(FunctionGeometry{{}, {}, Matrix::Scale(99, 99)}, {formula}),
          Mesh(MeshType::kTriangles, {0, 0, 0,  0, 0,   0, 0, 99, 0,  255, 0,   0,
                                      0, 0, 99, 0, 255, 0, 1, 99, 99, 255, 255, 0}),
          Mesh(MeshType::kLattice,
               {0, 0, 0, 0, 0, 99, 0, 255, 0, 0, 0, 99, 0, 255, 0, 99, 99, 255, 255, 0}),
          Mesh(MeshType::kCoonsPatches, SquarePatch(false)),
          Mesh(MeshType::kTensorPatches, SquarePatch(true))};
}

TEST(Shadings, FunctionAndMeshesGiveRedByXAndGreenByY) {
  for (const auto& paint : Shadings()) {
    Canvas canvas(kPage);
    canvas->Draw(Painted(Shape::Everything(), paint));
    // Colour is taken at pixel centres: 24.5 / 99 * 255 is 63 and 49.5 / 99 * 255 is 127.5. Column
    // 99 lies outside the square and must stay white.
    EXPECT_TRUE(Near(canvas.At(24, 49), {63, 127, 0}));
    EXPECT_TRUE(Near(canvas.At(90, 80), {233, 207, 0}));
    EXPECT_EQ(canvas.At(99, 50), (Levels{255, 255, 255}));
  }
}

TEST(Shadings, GradientsExtendAndFallBackOnTheBackground) {
  // The four samples lie before the gradient, halfway along it, past its end and outside the
  // bounding box at 95. Where a side does not extend, the background of 0.2 shows as 51; outside
  // the box not even that is painted, and the paper stays 255.
  const auto reds_of = [](Shading::Geometry geometry) {
    Canvas canvas(kPage);
    const ShadingInfo info = {
        ColorSpace::DeviceRgb(), {Ramp({0, 0, 0}, {0.8, 0, 0})}, {0.2, 0, 0}, Rect{0, 0, 95, 100}};
    canvas->Draw(
        Painted(Shape::Everything(), Paint::Make(ShadingPaint{Shading::Make(info, geometry)})));
    return Levels{canvas.At(5, 0)[0], canvas.At(40, 0)[0], canvas.At(90, 0)[0],
                  canvas.At(97, 0)[0]};
  };
  EXPECT_TRUE(
      Near(reds_of(AxialGeometry{{20.5, 0}, {60.5, 0}, {}, true, false}), {0, 102, 51, 255}));
  EXPECT_TRUE(
      Near(reds_of(RadialGeometry{{}, {}, 20.5, 60.5, {}, false, true}), {51, 102, 204, 255}));
}

// The box is taller than the cell and gets clipped to it, leaving a quarter of each step painted,
// or 2500 of the page. Blue has no red, so Ink counts it in full. The negative vertical step must
// tile like a positive one. A given colour replaces the blue.
Ref<const Paint> Checks(double step, Ref<const Paint> color = {}) {
  const auto cell = GroupOf({}, Box({0, 0, step / 2, step}, Paint::Rgb(0, 0, 1)));
  return Paint::Make(TilingPaint{cell, {0, 0, step, step / 2}, step, -step, 1, std::move(color)});
}

TEST(Patterns, TilesAndLargeCells) {
  for (const double step : {10.0, 3.3})
    EXPECT_NEAR(InkOf(Painted(Shape::Everything(), Checks(step))), 2500, 100);
  // A pattern finer than the pixels gives its mean colour.
  const TilingPaint fine = {GroupOf({}, Box({0, 0, 2e-4, 2e-4})), {0, 0, 2e-4, 2e-4}, 4e-4, 4e-4};
  // Some 2500 tiles fit along each side of a pixel, so painting them singly is out of the
  // question. The box fills a quarter of each step, which gives the mean.
  EXPECT_NEAR(InkOf(Painted(Shape::Everything(), Paint::Make(fine))), 2500, 100);
  // The canvas lies wholly at negative coordinates, and the larger cell is bigger than the canvas.
  // Pixel -395 is 5 into its tile for both steps, within the painted half, while -105 is 15 into
  // 20 or 295 into 400, beyond it.
  for (const double step : {20.0, 400.0}) {
    Canvas canvas({-400, -400, -100, -100});
    canvas->Draw(Painted(Shape::Everything(), Checks(step, Paint::Rgb(1, 0, 0))));
    EXPECT_EQ(canvas.At(-395, -395), (Levels{255, 0, 0}));
    EXPECT_EQ(canvas.At(-395, -105), (Levels{255, 255, 255}));
  }
}

TEST(Text, BitmapsOutlinesAndProceduresAgree) {
  const auto outlines = MakeRef<TestFont>(), stencils = MakeRef<TestFont>(),
             colored = MakeRef<TestFont>();
  // The leaf has a null paint, so the ring brings no colour of its own to the glyph procedures. It
  // is made from the outline of the first font, and all three fonts therefore show one shape.
  const auto ring =
      GroupOf({}, Painted(Shape::Fill(TextOf(outlines, 1, {{}})->Outline()), nullptr));
  stencils->procedure = {ring, true};
  colored->procedure = {ring, false};
  for (const auto& font : {outlines, stencils, colored}) {
    for (const double size : {20, 400}) {
      Canvas canvas({0, 0, 800, 400});
      canvas->Draw(
          Painted(TextOf(font, size, {{1, 3.3, 5}, {1, 400, 7.7}}), Paint::Gray(0), {0.5}));
      // Two rings at half opacity add up to the ink of one, 0.12 * pi times the size squared. The
      // second glyph stands at x = 400, so the rings do not overlap even at size 400.
      EXPECT_NEAR(canvas.Ink() / (0.12 * kPi * size * size), 1, 0.02) << size;
    }
  }
}

// One of everything.
Vector<Leaf> Specimens() {
  const Path zigzag = Through({{10, 80}, {30, 15}, {55, 70}, {90, 30}});
  const auto disc = Shape::Fill(Circle({50, 50}, 45));
  const auto fade =
      Shaded(AxialGeometry{{10, 10}, {90, 70}, {}, true, true}, {Ramp({1, 1, 0}, {0, 0, 1})});
  Bytes samples;
  // Red is the column and green the row, so a misplaced sample shows in the colour. Blue flips
  // every ten samples, and as a row holds fifteen such runs, it also flips from one row to the
  // next.
  for (int i = 0; i < 150 * 150; ++i)
    samples.Append(Bytes{uint8_t(i % 150), uint8_t(i / 150), uint8_t(i / 10 % 2 * 255)});
  const auto photo = ImageOf({ImageKind::kColor, 150, 150, 8, ColorSpace::DeviceRgb()}, samples);
  Vector<Leaf> leaves = {
      Painted(Shape::Stroke(zigzag, {12})),
      Painted(Shape::Stroke(zigzag, {7, LineCap::kRound, LineJoin::kRound, 10, {20, 10, 0, 10}})),
      Painted(Shape::Stroke(Circle({50, 50}, 30), {.width = 15, .dashes = {9, 4}})),
      Painted(disc, fade),
      Painted(disc, Shaded(RadialGeometry{{20, 30}, {60, 55}, 5, 25, {}, true, false},
                           {Ramp({1, 0, 0}, {0, 1, 1})})),
      Painted(disc, Checks(7.3)),
      Painted(disc, Paint::Gray(0),
              {.soft_mask = SoftMask::Make({.content = GroupOf({}, Painted(disc, fade))})}),
      Painted(TextOf(MakeRef<TestFont>(), 30, {{0, 5.2, 20}, {0, 35.6, 41}, {0, 66, 60}}), fade),
      Leaf::ForImage(photo, {90, 0, 0, 85.5, 5.5, 5}),
      Leaf::ForImage(photo, {60, 25, -25, 60, 30, 5})};
  for (const auto& paint : Shadings())
    leaves.push_back(Painted(disc, paint, {0.8, BlendMode::kMultiply}));
  return leaves;
}

TEST(Text, AHorizontalBaselineGoesToThePixelThatHoldsIt) {
  // The ring spans 8 pixels from its origin. Smoothed, a baseline at 30.7 puts it on rows 30 to
  // 37; unsmoothed, it goes to the nearest row boundary, 31.
  for (const bool smooth : {true, false}) {
    Canvas canvas(kPage);
    canvas->options().smooth_text = smooth;
    canvas->Draw(Painted(TextOf(MakeRef<TestFont>(), 10, {{0, 20, 30.7}})));
    const int first = smooth ? 30 : 31;
    // Column 24 runs through the centre of a ring that starts at x = 20, so its first row is dark
    // there and the rows just outside the 8 it spans must be blank.
    EXPECT_LT(canvas.At(24, first)[0], 128) << smooth;
    EXPECT_EQ(canvas.At(24, first - 1)[0], 255) << smooth;
    EXPECT_EQ(canvas.At(24, first + 8)[0], 255) << smooth;
  }
}

TEST(RasterPort, BandsAddUpToTheWholePicture) {
  RecordingPort recorder;
  int place = 0;
  for (const Leaf& leaf : Specimens()) {
    const int column = place % 5, row = place / 5;
    // The translation comes first and is then scaled, so the specimens stand 170 pixels apart;
    // five columns and three rows fill the 850 by 510 canvas.
    recorder.SetMatrix(Matrix::Translation(column * 100, row * 100) * Matrix::Scale(1.7, 1.7));
    GroupAttributes attributes = GroupAttributes::ForClip(Shape::Fill(Circle({50, 50}, 60)));
    // Every second specimen goes through a transparency group. place has already been increased
    // when it is tested again, so these groups alternate between not isolated, at 2, and isolated,
    // at 4.
    if (place++ % 2) attributes.transparency = {.isolated = place % 4 == 0, .compositing = {0.9}};
    recorder.Draw(GroupOf(attributes, leaf));
  }
  const auto picture = recorder.Finish();
  Canvas whole({0, 0, 850, 510});
  whole->Draw(picture);
  for (int y0 = 0; y0 < 510; y0 += 30) {
    for (const int x0 : {0, 425}) {
      Canvas band({x0, y0, x0 + 425, y0 + 30});
      band->Draw(picture);
      for (int i = 0; i < 425 * 30; ++i) {
        const int x = x0 + i % 425, y = y0 + i / 425;
        // The match must be exact, without a tolerance: antialiasing, dash phase, tile positions
        // and image sampling may not depend on where the band begins.
        ASSERT_EQ(band.At(x, y), whole.At(x, y)) << x << ", " << y;
      }
    }
  }
}

TEST(RasterPort, SurvivesWildNumbers) {
  Canvas canvas({0, 0, 40, 40});
  for (const Leaf& leaf : Specimens()) {
    for (const double wild : {0.0, 1e-30, 1e-4, 1e7, -1e30, 1e300, double{INFINITY}, double{NAN}}) {
      for (const Matrix& matrix :
           {Matrix::Scale(wild, wild), Matrix::Scale(1, wild), Matrix::Translation(wild, 0),
            Matrix{wild, 1, -1, wild, -wild, -wild}}) {
        Leaf wild_paint = leaf;
        // The matrix is tried on the paint and the soft mask here and on a whole group below,
        // since each is inverted or applied in its own place.
        wild_paint.paint_matrix = wild_paint.compositing.soft_mask_matrix = matrix;
        const GroupAttributes moved = {.matrix = matrix,
                                       .transparency = Transparency{.isolated = true}};
        const KSErrorCode code =
            Try([&] { canvas->Draw(GroupOf({}, wild_paint, GroupOf(moved, leaf))); });
        // Numbers that cannot be drawn may raise a drawing error but no other. The same canvas
        // goes on to the next case, so a failure must leave no group open.
        EXPECT_TRUE(code == kNoError || code == kErrDrawing);
        EXPECT_EQ(canvas->open_groups(), 0);
      }
    }
  }
}

TEST(RasterPort, AGlyphThatShowsItselfRaises) {
  const auto font = MakeRef<TestFont>();
  const Leaf text = Painted(TextOf(font, 1, {{}, {}}));
  // The leaf already refers to this font, so setting the procedure closes the circle: drawing the
  // glyph draws the text, which draws the glyph again.
  font->procedure = {GroupOf({}, text), true};
  Canvas canvas(kPage);
  EXPECT_RAISES(kErrDrawing, canvas->Draw(text));
  EXPECT_EQ(canvas->open_groups(), 0);
  // The font holds the group, the group the text and the text the font. Clearing the procedure
  // breaks this ring of references, so that they can be released.
  font->procedure = {};
}

TEST(DisplayTree, IsDrawnWhileItGrowsAndHonoursLayers) {
  RecordingPort recorder;
  GraphicIterator iterator(recorder.root());
  Canvas canvas(kPage);
  const uint16_t visible[] = {2, 1};
  canvas->SetVisibleLayers(visible);
  ASSERT_TRUE(recorder.BeginGroup(GroupAttributes::ForClip(Shape::Rectangle({0, 0, 100, 1}))));
  for (const uint16_t item : {1, 2, 3}) {
    // Item n is n wide, and the clip leaves one row of it, so its ink is n and the total tells
    // which items were drawn.
    Leaf leaf = Box({10.0 * item, 0, 10.0 * item + item, 50});
    leaf.layers = MakeRef<LayerList>(Vector<uint16_t>{1, item});
    recorder.Draw(leaf);
  }
  // The callback asks to stop at once, but the first item is finished before that: the ink is 1.
  EXPECT_EQ(canvas->Draw(iterator, [] { return true; }), DrawStatus::kStopped);
  EXPECT_EQ(canvas.Ink(), 1);
  // The recorder is not finished, so the iterator reaches the end of what exists and reports that
  // more may come.
  EXPECT_EQ(canvas->Draw(iterator), DrawStatus::kWaiting);
  recorder.Draw(Box({50, 0, 60, 50}));
  // Finish is called with the clip group still open. The bounds are cut to the clip, so their
  // height is 1 though the boxes are 50 high.
  EXPECT_EQ(recorder.Finish()->Bounds(), (Rect{10, 0, 60, 1}));
  EXPECT_EQ(canvas->Draw(iterator), DrawStatus::kComplete);
  // The items give 1 + 2 and the late box 10. Item 3 is on a layer that is not visible and adds
  // nothing.
  EXPECT_EQ(canvas.Ink(), 13);
}

TEST(DisplayTree, MayBeVeryDeep) {
  RecordingPort recorder;
  // The groups are never ended, so Finish has to close all 200000. One call frame per level, in
  // finishing or drawing, could exhaust the stack.
  for (int i = 0; i < 200000; ++i) ASSERT_TRUE(recorder.BeginGroup({}));
  recorder.Draw(Box({0, 0, 2, 2}));
  Canvas canvas(kPage);
  canvas->Draw(recorder.Finish());
  EXPECT_EQ(canvas.Ink(), 4);
}

}  // namespace
}  // namespace zolf::vexel::test
