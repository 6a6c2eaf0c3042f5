/*
 * Flattens small pages of boxes, text, patterns and groups, and checks that what comes out is free
 * of transparency and still looks the same. A page goes through a port by Draw calls, ShowPage or
 * Render writes it to a recording port, and Finish turns the recording into a tree. Tests then
 * look at that tree in two ways: its structure, by counting or listing leaves, and its look, by
 * drawing tree and originals on two canvases. Pipelines and spot plates are set on a port before
 * the first Draw. The tests share only constants and helpers, so they can run in any order.
 */
#include "graphics/flatten/flat_manager.h"
#include "graphics/flatten/flattening_port.h"
#include "graphics/flatten/process_conversion.h"
#include "graphics/flatten/raster_flattening_port.h"
#include "graphics/flatten/spot_plates.h"
#include "graphics/flatten/unroll_segments.h"
#include "graphics/model/color_converter.h"

#include "canvas.h"

namespace zolf::vexel::test {
namespace {

// The origin has to stay at 0, 0: the pixel comparison below counts from zero up to x1 and y1.
constexpr IntRect kPage = {0, 0, 40, 40};

// The level counts only when limit is true. With the defaults, level 0 forbids nothing, while
// limit with level 0 rules out atomic regions altogether.
Ref<const FlatSettings> Settings(uint32_t flags = 0, bool limit = false, uint16_t level = 0) {
  Ref<FlatSettings> settings = FlatSettings::New(flags, 72, 72, 2, 0, 36, 0);
  settings->SetUseComplexRegions(limit, level, false);
  return settings;
}

// What a tree holds, after flattening: no transparency, and how many images.
struct Census {
  // Images are counted among the leaves too, while transparent adds up groups and leaves alike, so
  // one transparent leaf in a transparent group gives 2.
  int leaves = 0, images = 0, transparent = 0;
  Vector<Rect> image_areas;
};

// Walks the whole tree once. Groups are judged by their attributes and leaves by their own
// compositing, so transparency left at either level shows up in the count.
Census Count(const Ref<const Group>& root) {
  Census census;
  GraphicIterator iterator(root);
  for (auto step = iterator.Next(); step != GraphicIterator::Step::kDone; step = iterator.Next()) {
    if (step == GraphicIterator::Step::kBeginGroup) {
      if (NeedsFlattening(iterator.group().attributes())) ++census.transparent;
    } else if (step == GraphicIterator::Step::kLeaf) {
      const Leaf& leaf = iterator.leaf();
      ++census.leaves;
      if (NeedsFlattening(leaf, true)) ++census.transparent;
      // A leaf may have no paint at all, so the pointer is tested before the cast.
      if (leaf.paint && leaf.paint->As<ImagePaint>()) {
        ++census.images;
        // An image fills the unit square of its leaf, so mapping that square through the leaf's
        // matrix gives the area it covers on the page.
        census.image_areas.push_back(leaf.matrix.MapRect(Rect::Unit()));
      }
    }
  }
  return census;
}

// Lets a test take both parts at once with a structured binding, or keep them together when it
// flattens twice.
struct Flattened {
  Ref<const Group> tree;
  FlatResult result;
};

// A flattening port whose pipeline unrolls patterns and Type 3 text, as print and document
// flattening install it.
Ref<FlatteningPort> UnrollingPort(Ref<const FlatSettings> settings) {
  const Ref<FlatteningPort> port =
      FlatteningPort::New(std::move(settings), ColorSpace::DeviceRgb());
  const Ref<ColorPipeline> pipeline = ColorPipeline::New();
  // Segments run as one pipeline, so their order matters: the Type 3 unrolling stands between the
  // pattern decoder and the collector. Type 3 text that is itself filled with a pattern needs both
  // kinds of unrolling.
  pipeline->AppendSegment(CreatePatternDecoderSegment(true, true));
  pipeline->AppendSegment(CreateType3FontUnrollSegment());
  pipeline->AppendSegment(CreatePatternCollectorSegment());
  port->InstallPipeline(pipeline);
  return port;
}

// Takes leaves and groups in any mix and draws them in argument order, so the first argument lies
// at the bottom. A new port is made for each call, and nothing carries over from one flattening to
// the next.
template <typename... Graphics>
Flattened Flatten(Ref<const FlatSettings> settings, const Graphics&... graphics) {
  const Ref<FlatteningPort> port = UnrollingPort(std::move(settings));
  (port->Draw(graphics), ...);
  RecordingPort out;
  const FlatResult result = port->ShowPage(out);
  return {out.Finish(), result};
}

// Draws the originals in an isolated group on one canvas and the flattened tree directly on
// another, then compares all 1600 pixels. It proves only that the look is kept; whether
// transparency is gone has to be checked apart, with Count.
template <typename... Graphics>
void ExpectDrawnAlike(const Ref<const Group>& flattened, const Graphics&... graphics) {
  Canvas wanted(kPage), got(kPage);
  // As a page is drawn: blend modes see the page's own backdrop, not the paper.
  wanted->Draw(GroupOf({.transparency = Transparency{.isolated = true}}, graphics...));
  got->Draw(flattened);
  wanted->Flush();
  got->Flush();
  for (int y = 0; y < kPage.y1; ++y) {
    for (int x = 0; x < kPage.x1; ++x) {
      // The tolerance of 3 leaves room for rounding in compositing and in pixels. A failed ASSERT
      // leaves this helper at the first differing pixel, so one fault does not print hundreds of
      // lines, but the calling test goes on.
      ASSERT_TRUE(Near(got.At(x, y), wanted.At(x, y), 3)) << x << "," << y;
    }
  }
}

// kUnder and kOver share the square from 14 to 24 on both axes. kApart touches neither, so it
// shows whether flattening leaves alone what lies outside an area.
const Rect kUnder = {4, 4, 24, 24}, kOver = {14, 14, 34, 34}, kApart = {30, 2, 38, 10};

TEST(Flattening, OpaquePagesPassUnchanged) {
  const Leaf box = Box(kUnder, Paint::Rgb(1, 0, 0));
  const auto [tree, result] = Flatten(Settings(), box, Box(kOver, Paint::Rgb(0, 0, 1)));
  // The boxes overlap, yet both are opaque: overlap alone makes no area to flatten.
  EXPECT_EQ(result.areas, 0);
  const Census census = Count(tree);
  EXPECT_EQ(census.leaves, 2);
  EXPECT_EQ(census.images, 0);
  // The very shapes come out, not copies.
  GraphicIterator iterator(tree);
  // Passes over the group steps that come before the first leaf. The loop ends only at a leaf, so
  // the tree must hold one.
  while (iterator.Next() != GraphicIterator::Step::kLeaf) {
  }
  // Compares addresses, not geometry, which is why the first box is kept in a variable of its own.
  EXPECT_EQ(iterator.leaf().shape.get(), box.shape.get());
}

// The yellow box covers the page, so the blue one has a single backdrop colour. Multiplying blue
// with yellow gives black, and half of that over yellow is (0.5, 0.5, 0): one plain fill is
// enough.
TEST(Flattening, TransparencyOverOneColourStaysVector) {
  const Leaf under = Box({0, 0, 40, 40}, Paint::Rgb(1, 1, 0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5, BlendMode::kMultiply});
  const auto [tree, result] = Flatten(Settings(), under, over);
  EXPECT_EQ(result.areas, 1);
  EXPECT_EQ(result.vector_areas, 1);
  const Census census = Count(tree);
  EXPECT_EQ(census.images, 0);
  EXPECT_EQ(census.transparent, 0);
  ExpectDrawnAlike(tree, under, over);
}

TEST(Flattening, OverlapsBecomePixelsWithinTheirAreaOnly) {
  const Leaf under = Box(kUnder, Paint::Rgb(1, 0, 0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5});
  const Leaf apart = Box(kApart, Paint::Rgb(0, 1, 0));
  // A level of 1 allows one atomic region; the box over red and paper needs two.
  const auto [tree, result] = Flatten(Settings(0, true, 1), under, over, apart);
  EXPECT_EQ(result.rasters, 1);
  const Census census = Count(tree);
  EXPECT_EQ(census.transparent, 0);
  ASSERT_EQ(census.images, 1);
  const Rect area = census.image_areas[0];
  // The image may grow by up to a unit to meet the pixel grid. An image of the whole page would be
  // 40 wide and fail the width check, whose limit is 21.
  EXPECT_NEAR(area.x0, kOver.x0, 1);
  EXPECT_NEAR(area.y1, kOver.y1, 1);
  EXPECT_LE(area.width(), kOver.width() + 1);
  ExpectDrawnAlike(tree, under, over, apart);
}

TEST(Flattening, OverlapsWithinTheLevelBecomeAtomicRegions) {
  const Leaf under = Box(kUnder, Paint::Rgb(1, 0, 0));
  // On the pixel grid, so that the regions' edges draw as the original's do.
  const Leaf ring = Box({18, 10, 30, 20}, Paint::Rgb(0, 1, 0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5, BlendMode::kMultiply});
  // These settings leave the limit off, so their level of 0 does not stand in the way of several
  // regions.
  const auto [tree, result] = Flatten(Settings(), under, ring, over);
  EXPECT_EQ(result.vector_areas, 1);
  const Census census = Count(tree);
  EXPECT_EQ(census.images, 0);
  EXPECT_EQ(census.transparent, 0);
  // Over the paper, the red, and the green over either: the green hides which.
  EXPECT_EQ(census.leaves, 2 + 4);
  ExpectDrawnAlike(tree, under, ring, over);
  // Text under the transparency is no fill of one colour: pixels.
  const Leaf text = Painted(TextOf(MakeRef<TestFont>(), 10, {{1, 16, 16}}), Paint::Gray(0));
  EXPECT_EQ(Flatten(Settings(), text, over).result.rasters, 1);
}

// The two boxes overlap each other and also straddle the backdrop's edge at y 20, so compositing
// inside the group and of the group as a whole both affect the result. How many images or regions
// come out is left open; only the look and the absence of transparency are fixed.
TEST(Flattening, GroupsMasksAndKnockoutComposite) {
  const Compositing multiply = {0.5, BlendMode::kMultiply};
  const Ref<const Group> knockout =
      GroupOf({.transparency = Transparency{true, true, {}, {}, {0.7}}},
              Box(kUnder, Paint::Rgb(0.2, 0.6, 0.9), multiply),
              Box(kOver, Paint::Rgb(0.9, 0.3, 0.1), multiply));
  const Leaf backdrop = Box({0, 0, 40, 20}, Paint::Rgb(0.3, 0.8, 0.3));
  const auto [tree, result] = Flatten(Settings(), backdrop, knockout);
  EXPECT_EQ(Count(tree).transparent, 0);
  ExpectDrawnAlike(tree, backdrop, knockout);
}

TEST(Flattening, ClipsAroundTransparencyAreKept) {
  const Leaf under = Box(kUnder, Paint::Rgb(0, 0.5, 0));
  // The clip cuts kOver off at 30 and leaves kApart wholly outside, touching it only at the corner
  // 30, 10. If flattening lost the clip, the black box would appear and the comparison would fail.
  const Ref<const Group> clipped =
      GroupOf(GroupAttributes::ForClip(Shape::Rectangle({10, 10, 30, 30})),
              Box(kOver, Paint::Rgb(0.8, 0, 0.8), {0.4}), Box(kApart, Paint::Gray(0)));
  const auto [tree, result] = Flatten(Settings(), under, clipped);
  EXPECT_EQ(Count(tree).transparent, 0);
  ExpectDrawnAlike(tree, under, clipped);
}

TEST(Flattening, TheComplexityLevelAndBalanceZeroChooseThePixels) {
  const Leaf under = Box({0, 0, 40, 40}, Paint::Rgb(1, 1, 0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5});
  // Level 0 with its limit in force allows no atomic region.
  const Flattened limited = Flatten(Settings(0, true, 0), under, over);
  EXPECT_EQ(limited.result.vector_areas, 0);
  EXPECT_EQ(limited.result.rasters, 1);
  ExpectDrawnAlike(limited.tree, under, over);
  // Balance 0: one image of the whole page, nothing else.
  const Flattened page = Flatten(Settings(kFlatRasterizeAll), under, over);
  const Census census = Count(page.tree);
  // Even the opaque yellow box goes into the image, so no leaf is left beside it.
  EXPECT_EQ(census.leaves, 1);
  EXPECT_EQ(census.images, 1);
  ExpectDrawnAlike(page.tree, under, over);
}

// The text lies at 16, 16, inside the area of the half-transparent box, so it takes part in the
// flattening. The flag decides whether it is still text afterwards.
TEST(Flattening, TextMeetingAnAreaBecomesOutlinesWhenAsked) {
  const Leaf text = Painted(TextOf(MakeRef<TestFont>(), 10, {{1, 16, 16}}), Paint::Gray(0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5});
  for (const bool outlines : {false, true}) {
    const Flattened flat =
        Flatten(Settings(outlines ? uint32_t{kFlatTextToOutlines} : 0u), text, over);
    GraphicIterator iterator(flat.tree);
    // The text was drawn first, so the first leaf is the one that comes from it.
    while (iterator.Next() != GraphicIterator::Step::kLeaf) {
    }
    EXPECT_EQ(iterator.leaf().shape->kind() == ShapeKind::kText, !outlines);
  }
}

// The boxes do not touch and so make two areas, which leaves something undone when the run is
// stopped after the first.
TEST(Flattening, ProgressMayCancel) {
  const Leaf a = Box({0, 0, 8, 8}, Paint::Gray(0), {0.5});
  const Leaf b = Box({20, 20, 28, 28}, Paint::Gray(0), {0.5});
  const Ref<FlatteningPort> port = FlatteningPort::New(Settings(), ColorSpace::DeviceRgb());
  port->Draw(a);
  port->Draw(b);
  RecordingPort out;
  int calls = 0;
  // Returning false cancels. The callback answers true on its first call and false on its second,
  // and the result then reports the one area that was finished.
  const FlatResult result = port->ShowPage(out, [&](float) { return ++calls == 1; });
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.areas, 1);
}

// Two by three constant tiles give 6. The whole page is drawn again into the port of each tile,
// and the manager cuts it to that tile, so the tiles together must give the page once, without
// gaps or doubled edges.
TEST(Flattening, TheManagerShowsEachTileUnderItsClip) {
  const Leaf under = Box(kUnder, Paint::Rgb(1, 0, 0));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5});
  const auto out = MakeRef<RecordingPort>();
  const Ref<FlatManager> manager = FlatManager::New(
      Settings(), ColorSpace::DeviceRgb(), {0, 0, 40, 40}, FlatTiling::kConstant, 2, 3, out);
  EXPECT_EQ(manager->tile_count(), 6);
  int tiles = 0;
  // The first tile is current from the start, so its port is fetched before NextTile is called.
  // After the last tile NextTile returns false and there is no further port, as checked below.
  do {
    const Ref<FlatteningPort> port = manager->GetFlatteningPortForCurrentTile();
    ASSERT_TRUE(port);
    port->Draw(under);
    port->Draw(over);
    ++tiles;
  } while (manager->NextTile());
  EXPECT_EQ(tiles, 6);
  EXPECT_FALSE(manager->GetFlatteningPortForCurrentTile());
  // No ShowPage is called here: the manager has sent the tiles to the shared recording port by the
  // time it is finished.
  const Ref<const Group> tree = out->Finish();
  EXPECT_EQ(Count(tree).transparent, 0);
  ExpectDrawnAlike(tree, under, over);
  // Adaptive tiles halve the page until each fits the threshold.
  Ref<FlatSettings> small = FlatSettings::New(0, 72, 72, 2, 0, 36, 0);
  small->SetAdaptiveThreshold(400);
  // The page measures 40 by 40, or 1600. Halved once it gives tiles of 800, and halved again tiles
  // of 400, which just fit: four tiles. The two tile counts passed are 0, as the threshold decides
  // here.
  EXPECT_EQ(FlatManager::New(small, nullptr, {0, 0, 40, 40}, FlatTiling::kAdaptive, 0, 0, out)
                ->tile_count(),
            4);
}

TEST(Flattening, TheRasterPortGivesOneOpaqueImage) {
  const Leaf under = Box(kUnder, Paint::Rgb(1, 0, 0));
  // Screen shows whether the paper is kept out of blending. Over bare paper the box must come out
  // as half blue, (0.5, 0.5, 1); blended with white it would vanish. Over the red it gives (1, 0,
  // 0.5).
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5, BlendMode::kScreen});
  const Ref<RasterFlatteningPort> port =
      RasterFlatteningPort::New(Settings(), ColorSpace::DeviceRgb(), {0, 0, 40, 40});
  port->Draw(under);
  port->Draw(over);
  RecordingPort out;
  port->Render(out);
  const Ref<const Group> tree = out.Finish();
  const Census census = Count(tree);
  EXPECT_EQ(census.leaves, 1);
  EXPECT_EQ(census.images, 1);
  ExpectDrawnAlike(tree, under, over);
  // A missing colour space together with an empty area is refused when the port is made, not when
  // it renders.
  EXPECT_RAISES(kErrBadParameter, RasterFlatteningPort::New(Settings(), nullptr, Rect::Nothing()));
}

TEST(Flattening, WhatTheTargetRefusesBecomesPixels) {
  // A target that takes no blue: the blue box, opaque as it is, comes out as an image.
  const Ref<const Paint> blue = Paint::Rgb(0, 0, 1);
  (void)blue;
  const Leaf under = Box(kUnder, Paint::Rgb(1, 0, 0));
  const Leaf over = Box(kOver, blue);
  const Ref<FlatteningPort> port = FlatteningPort::New(Settings(), ColorSpace::DeviceRgb());
  port->Draw(under);
  port->Draw(over);
  RecordingPort out;
  // The third argument asks whether the target takes a leaf as it is; the empty second one means
  // no progress callback. Red has a blue component of 0 and passes, blue has 1 and is refused, and
  // paints that are not constant pass.
  const FlatResult result = port->ShowPage(out, {}, [&](const Leaf& leaf) {
    const auto* constant = leaf.paint->As<ConstantPaint>();
    return !constant || constant->color[2] < 0.5f;
  });
  EXPECT_EQ(result.rasters, 1);
  const Ref<const Group> tree = out.Finish();
  EXPECT_EQ(Count(tree).images, 1);
  ExpectDrawnAlike(tree, under, over);
}

Ref<const ColorSpace> Orange() {
  return ColorSpace::Separation(
      "Orange", ColorSpace::DeviceCmyk(),
      Function::Make({{0, 1}}, {}, ExponentialDefinition{{0, 0, 0, 0}, {0, 0.5f, 1, 0}, 1}));
}

// The leaves that a flattened tree draws, in order.
Vector<Leaf> LeavesOf(const Ref<const Group>& root) {
  Vector<Leaf> leaves;
  GraphicIterator iterator(root);
  for (auto step = iterator.Next(); step != GraphicIterator::Step::kDone; step = iterator.Next()) {
    if (step == GraphicIterator::Step::kLeaf) leaves.push_back(iterator.leaf());
  }
  return leaves;
}

// A plate space puts process inks first and spots after them, and its base is the blending space.
// For RGB the process inks are the complements, so full cyan gives (0, 1, 1); for gray a black
// tint of 0.25 gives 0.75.
TEST(Flattening, SpotPlatesKeepTheirInkThroughTheTintTransform) {
  struct Case {
    Ref<const ColorSpace> blending;
    Vector<String> colorants;
    float process_tint;            // the first process component, alone
    Vector<float> process_colour;  // what it gives in the blending space
    Vector<float> spot_colour;     // the spot at full tint, alone
  };
  const Case cases[] = {
      {ColorSpace::DeviceCmyk(),
       {"Cyan", "Magenta", "Yellow", "Black", "Orange"},
       1,
       {1, 0, 0, 0},
       {0, 0.5f, 1, 0}},
      {ColorSpace::DeviceRgb(), {"Cyan", "Magenta", "Yellow", "Orange"}, 1, {0, 1, 1}, {}},
      {ColorSpace::DeviceGray(), {"Black", "Orange"}, 0.25f, {0.75f}, {}},
  };
  const Ref<const ColorSpace> spots[] = {Orange()};
  for (const Case& c : cases) {
    const Ref<const ColorSpace> space = SpotPlateSpace(c.blending, spots);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->colorants(), c.colorants);
    // The number of process components is also the index of the first spot: 4 for CMYK, 3 for RGB
    // and 1 for gray.
    const size_t process = c.process_colour.size();
    Components in{}, out{};
    in[0] = c.process_tint;
    space->ToBase(in.data(), out.data());
    for (size_t k = 0; k < process; ++k) EXPECT_NEAR(out[k], c.process_colour[k], 1e-4) << k;
    // The spot alone gives its own colour in the blending space; over a process ink, both.
    in = {};
    in[process] = 1;
    space->ToBase(in.data(), out.data());
    Components own{};
    const float full = 1;
    // The expected colour is the spot converted directly, without the plate space, so both routes
    // have to agree in each blending space.
    ConvertOneColor(Orange(), &full, c.blending, own.data());
    for (size_t k = 0; k < process; ++k) EXPECT_NEAR(out[k], own[k], 1e-4) << k;
    // Only the CMYK case lists fixed numbers; for the others the list is empty and this loop does
    // nothing.
    for (size_t k = 0; k < c.spot_colour.size(); ++k) EXPECT_NEAR(own[k], c.spot_colour[k], 1e-4);
  }
  // Only spot spaces can become plates; a process space in the list raises an error.
  EXPECT_RAISES(kErrBadParameter,
                SpotPlateSpace(ColorSpace::DeviceRgb(), std::array{ColorSpace::DeviceCmyk()}));
}

TEST(Flattening, SpotInksStayPlatesInCompositedColoursAndPixels) {
  const Ref<const Paint> orange = Paint::Make(ConstantPaint{Orange(), {1}});
  const Leaf paper_wide =
      Box({0, 0, 40, 40}, Paint::Make(ConstantPaint{ColorSpace::DeviceCmyk(), {1, 0, 0, 0}}));
  const Leaf over = Box(kOver, orange, {0.5});
  const auto flatten = [&](Ref<const FlatSettings> settings, const auto&... graphics) {
    const Ref<FlatteningPort> port = FlatteningPort::New(settings, ColorSpace::DeviceCmyk());
    port->DefineSpotColorPlate(Orange());
    port->DefineSpotColorPlate(Orange());  // once is enough
    // Neither the repeated Orange nor a separation named All adds a plate: the composited colour
    // below has 5 colorants, four process inks and one spot. A process space is not skipped but
    // raises an error.
    port->DefineSpotColorPlate(
        ColorSpace::Separation("All", ColorSpace::DeviceGray(), Function::Identity()));
    EXPECT_RAISES(kErrBadParameter, port->DefineSpotColorPlate(ColorSpace::DeviceCmyk()));
    (port->Draw(graphics), ...);
    RecordingPort out;
    port->ShowPage(out);
    return LeavesOf(out.Finish());
  };

  // Over one colour: the box itself, half orange over the cyan it lets through.
  const Vector<Leaf> vector = flatten(Settings(), paper_wide, over);
  ASSERT_EQ(vector.size(), 2u);
  const auto* composited = vector[1].paint->As<ConstantPaint>();
  ASSERT_TRUE(composited);
  EXPECT_EQ(composited->color_space->family(), ColorFamily::kDeviceN);
  EXPECT_EQ(composited->color_space->colorants().size(), 5u);
  // At half opacity the box lays down half its orange, 0.5, and lets half of the full cyan
  // through, 0.5. Had the orange been turned into CMYK, its ink would show up in magenta and
  // yellow instead.
  EXPECT_NEAR(composited->color[4], 0.5f, 0.01f);
  EXPECT_NEAR(composited->color[0], 0.5f, 0.01f);

  // Over two colours with no region to spare: pixels, with an orange plane only under the box.
  const Leaf under =
      Box(kUnder, Paint::Make(ConstantPaint{ColorSpace::DeviceCmyk(), {0, 0, 0, 1}}));
  const Vector<Leaf> pixels = flatten(Settings(0, true, 1), under, over);
  const auto image = std::find_if(pixels.begin(), pixels.end(), [](const Leaf& leaf) {
    return leaf.paint && leaf.paint->As<ImagePaint>();
  });
  ASSERT_NE(image, pixels.end());
  const Image& raster = *image->paint->As<ImagePaint>()->image;
  const ImageInfo& info = raster.info();
  ASSERT_EQ(info.color_space->family(), ColorFamily::kDeviceN);
  ASSERT_EQ(info.ColorComponents(), 5);
  // Opens the whole image at its own size, so the rows hold the stored samples, not scaled ones.
  const Ref<ImageRows> rows = raster.producer()->Open(
      {.region = {0, 0, info.width, info.height}, .width = info.width, .height = info.height});
  int orange_pixels = 0;
  for (int y = 0; y < info.height; ++y) {
    const uint8_t* row = rows->Row(y);
    for (int x = 0; x < info.width; ++x) {
      // Pixels are five bytes, the four process inks and then orange. Half of 255 is about 128, so
      // inside the box the tint lies between 121 and 134, and elsewhere it is exactly 0.
      const uint8_t tint = row[x * 5 + 4];
      EXPECT_TRUE(tint == 0 || (tint > 120 && tint < 135)) << x << "," << y;
      orange_pixels += tint > 0;
    }
  }
  // Without this an image with no orange at all would pass the loop above.
  EXPECT_GT(orange_pixels, 0);
}

// A page of thirty inks keeps plates for the first twenty-seven.
TEST(Flattening, AtMost27SpotInksKeepPlates) {
  // The inks share one tint transform and differ only in name, so the names at the end tell which
  // ones kept a plate.
  const auto ink = [](int i) {
    return ColorSpace::Separation(
        "Ink " + std::to_string(i), ColorSpace::DeviceCmyk(),
        Function::Make({{0, 1}}, {}, ExponentialDefinition{{0, 0, 0, 0}, {0, 0, 0, 1}, 1}));
  };
  const Ref<FlatteningPort> port = FlatteningPort::New(Settings(), ColorSpace::DeviceCmyk());
  // The three inks past the limit raise no error. Ink 0 to Ink 26 keep their plates, and with the
  // four process inks the space has 31 colorants.
  for (int i = 0; i < 30; ++i) port->DefineSpotColorPlate(ink(i));
  port->Draw(
      Box({0, 0, 40, 40}, Paint::Make(ConstantPaint{ColorSpace::DeviceCmyk(), {1, 0, 0, 0}})));
  port->Draw(Box(kOver, Paint::Make(ConstantPaint{ink(0), {1}}), {0.5}));
  RecordingPort out;
  port->ShowPage(out);
  const Vector<Leaf> leaves = LeavesOf(out.Finish());
  ASSERT_EQ(leaves.size(), 2u);
  const auto* composited = leaves[1].paint->As<ConstantPaint>();
  ASSERT_TRUE(composited);
  const auto& inks = composited->color_space->colorants();
  ASSERT_EQ(inks.size(), 4u + FlatteningPort::kMaxSpotPlates);
  EXPECT_EQ(inks[4], "Ink 0");
  EXPECT_EQ(inks.back(), "Ink 26");
}

TEST(Flattening, ImagesInInkSpacesTakeTheProcessColours) {
  const ProcessConversionSegment segment(ColorSpace::DeviceCmyk());
  // Tints of 4 bits, the last pixel's opacity half.
  ImageInfo info{.width = 3, .height = 1, .bits_per_component = 4, .color_space = Orange()};
  info.has_alpha = true;
  // Each pixel is a tint and an opacity of 4 bits each: 0 and 15, 8 and 15, 15 and 8. The tints
  // are thus 0, 8/15 and 1.
  const Ref<const Image> image = Image::FromBuffer(info, Bytes{0x0F, 0x8F, 0xF8});
  const Ref<const Paint> mapped = segment.Map(*Paint::Make(ImagePaint{image}));
  ASSERT_TRUE(mapped && mapped->As<ImagePaint>());
  const Ref<const Image>& converted = mapped->As<ImagePaint>()->image;
  EXPECT_EQ(converted->info().color_space->family(), ColorFamily::kCmyk);
  const Ref<ImageRows> rows = converted->producer()->Open({{0, 0, 3, 1}, 3, 1});
  const uint8_t* row = rows->Row(0);
  ASSERT_TRUE(row);
  const float tints[] = {0, 8 / 15.f, 1};
  for (int x = 0; x < 3; ++x) {
    Components cmyk{};
    ConvertOneColor(Orange(), &tints[x], ColorSpace::DeviceCmyk(), cmyk.data());
    // The output has five bytes for each pixel, CMYK and then opacity. The middle tint of 8/15
    // gives about 68 of magenta and 136 of yellow.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(row[x * 5 + i], cmyk[i] * 255, 1) << x << "," << i;
    // The last opacity, 8 of 15, becomes 8 / 15 * 255 = 136 when widened to 8 bits.
    EXPECT_EQ(row[x * 5 + 4], x == 2 ? 136 : 255);
  }
  // Made once; an image whose colour key names ink samples stays as it is.
  EXPECT_EQ(segment.Map(*Paint::Make(ImagePaint{image}))->As<ImagePaint>()->image, converted);
  info.has_alpha = false;
  // The key is a range of raw tint samples, which would mean nothing after conversion to CMYK. Map
  // returns null here, which says that the paint is to stay.
  info.color_key = {{0, 1}};
  EXPECT_FALSE(segment.Map(*Paint::Make(ImagePaint{Image::FromBuffer(info, Bytes{0x0F})})));
}

TEST(Flattening, Type3TextBecomesWhatItsGlyphsDraw) {
  // A glyph of a box in its own red and a box that takes the text's paint.
  const Ref<const Group> glyph =
      GroupOf({}, Box({0, 0, 0.5, 1}, Paint::Rgb(1, 0, 0)), Box({0.5, 0, 1, 0.5}, nullptr));
  const auto font = MakeRef<TestFont>();
  // The second member tells whether the glyph is a stencil. The same drawing goes into both fonts,
  // so any difference in colour comes from this flag alone.
  font->procedure = {glyph, false};
  const auto stencil = MakeRef<TestFont>();
  stencil->procedure = {glyph, true};
  const auto refuses_type3 = [](const Leaf& leaf) {
    return leaf.shape->kind() != ShapeKind::kText;
  };
  for (const auto& source : {font, stencil}) {
    const Leaf text = Painted(TextOf(source, 10, {{1, 4, 4}, {2, 20, 4}}), Paint::Rgb(0, 0, 1));
    const Leaf over = Box({30, 30, 38, 38}, Paint::Rgb(0, 1, 0), {0.5});
    const Ref<FlatteningPort> port = UnrollingPort(Settings());
    port->Draw(text);
    port->Draw(over);
    RecordingPort out;
    // Text is refused by the target, and no raster is made: the refusal is met by unrolling the
    // glyphs, not by pixels.
    EXPECT_EQ(port->ShowPage(out, {}, refuses_type3).rasters, 0);
    const Ref<const Group> tree = out.Finish();
    const Vector<Leaf> leaves = LeavesOf(tree);
    // Two boxes for each glyph, and the flattened box apart.
    ASSERT_EQ(leaves.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(leaves[i].shape->kind(), ShapeKind::kPath);
      const auto* paint = leaves[i].paint->As<ConstantPaint>();
      ASSERT_TRUE(paint);
      // Only the shape of a stencil glyph counts.
      const bool own_red = i % 2 == 0 && source == font;
      EXPECT_EQ(paint->color[0], own_red ? 1 : 0) << i;
      EXPECT_EQ(paint->color[2], own_red ? 0 : 1) << i;
    }
    ExpectDrawnAlike(tree, text, over);
  }
}

TEST(Flattening, TilingPatternFillsBecomeTheirCells) {
  // Red squares of 2 every 4 units, under a half-transparent box that overlaps the fill.
  TilingPaint tiling{.cell = GroupOf({}, Box({0, 0, 2, 2}, Paint::Rgb(1, 0, 0))),
                     .bbox = {0, 0, 4, 4},
                     .x_step = 4,
                     .y_step = 4};
  Leaf fill = Box({2, 2, 22, 22}, Paint::Make(tiling));
  const Leaf over = Box(kOver, Paint::Rgb(0, 0, 1), {0.5});
  // The target refuses tiling paints, so a fill left as a pattern would not do.
  const auto refuses_patterns = [](const Leaf& leaf) { return !leaf.paint->As<TilingPaint>(); };
  const Ref<FlatteningPort> port = UnrollingPort(Settings());
  port->Draw(fill);
  port->Draw(over);
  RecordingPort out;
  const FlatResult result = port->ShowPage(out, {}, refuses_patterns);
  const Ref<const Group> tree = out.Finish();
  // Each image in the tree is accounted for by a raster that flattening reported, so unrolling the
  // cells adds none of its own.
  EXPECT_EQ(Count(tree).images, result.rasters);
  for (const Leaf& leaf : LeavesOf(tree)) {
    EXPECT_FALSE(leaf.paint->As<TilingPaint>());
  }
  ExpectDrawnAlike(tree, fill, over);

  // An uncoloured pattern takes its colour; one that would take too many cells stays a pattern.
  tiling.color = Paint::Rgb(0, 1, 0);
  fill.paint = Paint::Make(tiling);
  const auto [green, kept] = Flatten(Settings(), fill);
  ExpectDrawnAlike(green, fill);
  // At steps of 0.001 the fill of 20 by 20 would need 20000 cells along each axis, 400 million in
  // all.
  tiling.x_step = tiling.y_step = 0.001f;
  tiling.bbox = {0, 0, 0.001f, 0.001f};
  const Leaf dense = Box({2, 2, 22, 22}, Paint::Make(tiling));
  const Vector<Leaf> leaves = LeavesOf(Flatten(Settings(), dense).tree);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_TRUE(leaves[0].paint->As<TilingPaint>());
}

TEST(Flattening, Type3TextFilledWithAPatternBecomesItsCells) {
  const auto font = MakeRef<TestFont>();
  font->procedure = {GroupOf({}, Box({0, 0, 1, 1}, nullptr)), true};
  TilingPaint tiling{.cell = GroupOf({}, Box({0, 0, 2, 2}, Paint::Rgb(1, 0, 0))),
                     .bbox = {0, 0, 4, 4},
                     .x_step = 4,
                     .y_step = 4};
  Leaf text = Painted(TextOf(font, 12, {{1, 3, 5}, {2, 19, 5}}), Paint::Make(tiling));
  // Shifts the pattern by one unit against the text. The unrolled cells must keep this shift, or
  // their squares would land a unit off and the drawn comparison would fail.
  text.paint_matrix = Matrix::Translation(1, 1);
  // Accepts a leaf only if it is neither text nor a pattern fill, so both have to be unrolled. The
  // same test is then run over the leaves that come out.
  const auto refuses = [](const Leaf& leaf) {
    return leaf.shape->kind() != ShapeKind::kText && !leaf.paint->As<TilingPaint>();
  };
  const Ref<FlatteningPort> port = UnrollingPort(Settings());
  port->Draw(text);
  RecordingPort out;
  EXPECT_EQ(port->ShowPage(out, {}, refuses).rasters, 0);
  const Ref<const Group> tree = out.Finish();
  for (const Leaf& leaf : LeavesOf(tree)) EXPECT_TRUE(refuses(leaf));
  ExpectDrawnAlike(tree, text);
}

// Uses a port with no pipeline and no target callback: Type 3 text and pattern fills pass through
// as drawn when nothing asks for unrolling.
TEST(Flattening, OnlyTheInstalledPipelineUnrolls) {
  const auto font = MakeRef<TestFont>();
  font->procedure = {GroupOf({}, Box({0, 0, 1, 1}, nullptr)), false};
  const Leaf text = Painted(TextOf(font, 10, {{1, 4, 4}}), Paint::Rgb(0, 0, 1));
  const Leaf fill =
      Box({2, 2, 22, 22}, Paint::Make(TilingPaint{.cell = GroupOf({}, Box({0, 0, 2, 2})),
                                                  .bbox = {0, 0, 4, 4},
                                                  .x_step = 4,
                                                  .y_step = 4}));
  const Ref<FlatteningPort> port = FlatteningPort::New(Settings(), ColorSpace::DeviceRgb());
  port->Draw(text);
  port->Draw(fill);
  RecordingPort out;
  port->ShowPage(out);
  const Vector<Leaf> kept = LeavesOf(out.Finish());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].shape->kind(), ShapeKind::kText);
  EXPECT_TRUE(kept[1].paint->As<TilingPaint>());
}

// Red becomes green: a colour segment that shows where the pipeline reached.
class RedToGreen final : public ColorSegment {
 public:
  // Null means that the paint is left as it is; a paint returned takes its place.
  Ref<const Paint> Map(const Paint& paint) const override {
    const auto* constant = paint.As<ConstantPaint>();
    if (!constant || constant->color[0] != 1) return nullptr;
    return Paint::Rgb(0, 1, 0);
  }
};

TEST(Flattening, ColourSegmentsReachInsidePatterns) {
  const Ref<FlatteningPort> port = FlatteningPort::New(Settings(), ColorSpace::DeviceRgb());
  const Ref<ColorPipeline> pipeline = ColorPipeline::New();
  pipeline->AppendSegment(CreatePatternDecoderSegment(true, false));
  pipeline->AppendSegment(CreatePatternCollectorSegment());
  // The colour segment comes after the collector and must still reach the paints inside pattern
  // cells, both unrolled and kept.
  pipeline->AppendSegment(MakeRef<RedToGreen>());
  port->InstallPipeline(pipeline);
  const Ref<const Group> red_cell = GroupOf({}, Box({0, 0, 2, 2}, Paint::Rgb(1, 0, 0)));
  const TilingPaint sparse{.cell = red_cell, .bbox = {0, 0, 4, 4}, .x_step = 4, .y_step = 4};
  // Far more cells than are unrolled: the pattern stays, with a cell of its new colours, made
  // once for both fills.
  const TilingPaint dense{
      .cell = red_cell, .bbox = {0, 0, 0.01f, 0.01f}, .x_step = 0.01f, .y_step = 0.01f};
  // The sparse pattern needs only a few cells for each axis and is unrolled. The dense one would
  // need about 2000 along each axis of a 20 unit fill, so it stays a pattern.
  port->Draw(Box({2, 2, 22, 22}, Paint::Make(sparse)));
  port->Draw(Box({2, 2, 20, 20}, Paint::Make(dense)));
  port->Draw(Box({24, 24, 38, 38}, Paint::Make(dense)));
  RecordingPort out;
  port->ShowPage(out);
  const Vector<Leaf> leaves = LeavesOf(out.Finish());
  Vector<const Group*> kept_cells;
  for (const Leaf& leaf : leaves) {
    if (const auto* tiling = leaf.paint->As<TilingPaint>()) {
      // Plain pointers are enough, since the list of leaves keeps the paints and their cells alive
      // until the comparisons below.
      kept_cells.push_back(tiling->cell.get());
      const Vector<Leaf> inside = LeavesOf(tiling->cell);
      ASSERT_EQ(inside.size(), 1u);
      EXPECT_EQ(inside[0].paint->As<ConstantPaint>()->color[1], 1);
    } else {
      EXPECT_EQ(leaf.paint->As<ConstantPaint>()->color[1], 1);  // an unrolled cell
    }
  }
  ASSERT_EQ(kept_cells.size(), 2u);
  // The recoloured cell is a new group, so the caller's own cell is not changed. Both dense fills
  // point to the same new one.
  EXPECT_NE(kept_cells[0], red_cell.get());
  EXPECT_EQ(kept_cells[0], kept_cells[1]);
  // More leaves than the two kept patterns shows that the sparse fill was really unrolled.
  EXPECT_GT(leaves.size(), 2u);
}

TEST(Flattening, ShadingPatternFillsBecomeShadingsUnderTheirOutline) {
  const Leaf fill =
      Painted(Shape::Fill(Circle({20, 20}, 15)),
              Shaded(AxialGeometry{{5, 0}, {35, 0}, {}, true, true}, {Ramp({1, 0, 0}, {0, 0, 1})}));
  const auto [tree, result] = Flatten(Settings(), fill);
  const Vector<Leaf> leaves = LeavesOf(tree);
  ASSERT_EQ(leaves.size(), 1u);
  // The leaf itself no longer carries the circle, and its shading covers everything. The list
  // leaves out groups, so it is the drawn comparison that shows the circle still bounding the
  // colour.
  EXPECT_EQ(leaves[0].shape->kind(), ShapeKind::kEverything);
  EXPECT_TRUE(leaves[0].paint->As<ShadingPaint>());
  ExpectDrawnAlike(tree, fill);
}

TEST(Flattening, GlyphsThatShowThemselvesUnrollToABound) {
  const auto font = MakeRef<TestFont>();
  // The glyph draws itself again at half size, so unrolling would go on without end: size 10, then
  // 5, then 2.5. Each level holds one leaf, which is why exactly one comes out.
  font->procedure = {GroupOf({}, Painted(TextOf(font, 0.5, {{1, 0, 0}}), nullptr)), false};
  const auto [tree, result] =
      Flatten(Settings(), Painted(TextOf(font, 10, {{1, 4, 4}}), Paint::Rgb(0, 0, 1)));
  const Vector<Leaf> leaves = LeavesOf(tree);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].shape->kind(), ShapeKind::kText);  // the one past the bound
  font->procedure = {};                                  // the font and its glyph hold each other
}

TEST(Flattening, SettingsTakeTheirDefaults) {
  // The low values passed here are not kept as resolutions; the getters return 150, 300 and 800
  // instead.
  const Ref<FlatSettings> settings = FlatSettings::New(0, 0, 0.5f, 2, 0, 36, 0);
  EXPECT_EQ(settings->in_resolution(), 150);
  EXPECT_EQ(settings->ex_resolution(), 300);
  EXPECT_EQ(settings->third_resolution(), 800);
  // The limit for image size must be above 10000: that value itself is replaced by the default,
  // while 10001 is kept.
  settings->SetMaxImageSize(10000);
  EXPECT_EQ(settings->max_image_size(), 5243000u);
  settings->SetMaxImageSize(10001);
  EXPECT_EQ(settings->max_image_size(), 10001u);
}

}  // namespace
}  // namespace zolf::vexel::test
