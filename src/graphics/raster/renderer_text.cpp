// The part of the renderer that fills glyphs, from cached bitmaps where it can.
#include <cmath>

#include "graphics/raster/box_filter.h"
#include "graphics/raster/mask_writer.h"
#include "graphics/raster/renderer.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// Must be a power of two, because PlaceOf takes the remainder with a bit mask.
constexpr int kSubpixels = GlyphBitmaps::kSubpixels;
// In pixels.
constexpr double kLargestBitmap = 256;
constexpr double kLargestFinelySampled = 64;
constexpr int kGlyphMargin = 2;

// Limits a bitmap's size and also its distance from the glyph origin, here 16 * 256 = 4096 pixels.
// A NaN fails the comparisons too, so such a glyph is drawn directly.
bool FitsBitmap(const Rect& bounds) {
  constexpr double kFurthest = 16 * kLargestBitmap;
  return bounds.width() <= kLargestBitmap && bounds.height() <= kLargestBitmap &&
         std::abs(bounds.x0) <= kFurthest && std::abs(bounds.y0) <= kFurthest;
}

GlyphBitmap BlankBitmap(const IntRect& bounds) { return {bounds, Bytes(bounds.Area())}; }

// The plane only borrows the coverage bytes, so the bitmap must outlive it and keep its size.
Plane ViewOf(GlyphBitmap& bitmap) {
  return {bitmap.bounds, 1, bitmap.coverage.data(), bitmap.bounds.width()};
}

struct Place {
  int pixel;
  uint16_t subpixel;
};

// Where a glyph goes on whole pixels: a smoothed one to the pixel that holds its origin (less
// rounding errors), an unsmoothed one to the nearest pixel boundary.
enum class Placing { kSubpixel, kHoldingPixel, kNearestPixel };
// An origin at 11.99 that stands for 12 still goes to pixel 12, as 11.99 + 1/64 is just above 12.
constexpr double kRoundingSlack = 1.0 / 64;

// The position must be a device coordinate.
Place PlaceOf(double position, Placing placing) {
  if (placing == Placing::kHoldingPixel) {
    return {static_cast<int>(std::floor(position + kRoundingSlack)), 0};
  }
  const bool whole_pixels = placing == Placing::kNearestPixel;
  // If a pixel had 4 steps, 2.6 would become floor(10.4 + 0.5) = 10 steps, which is pixel 2 and
  // subpixel 2. The mask keeps the subpixel positive left of zero as well: -0.3 gives -1 step,
  // hence pixel -1 and subpixel 3. For whole pixels half a pixel is added instead, so 2.6 gives 12
  // steps and pixel 3.
  const auto steps = static_cast<int64_t>(
      std::floor(position * kSubpixels + (whole_pixels ? kSubpixels / 2.0 : 0.5)));
  const int64_t subpixel = steps & (kSubpixels - 1);
  return {static_cast<int>((steps - subpixel) / kSubpixels),
          static_cast<uint16_t>(whole_pixels ? 0 : subpixel)};
}

bool HasSeveralGlyphs(const Shape& text) {
  size_t glyphs = 0;
  for (const TextRun& run : text.runs()) {
    glyphs += run.glyphs.size();
    if (glyphs > 1) return true;
  }
  return false;
}

}  // namespace

// One brush and one painter serve all the runs. Painting glyph by glyph is enough when the text is
// opaque or has a single glyph; otherwise overlaps would be composited twice, so the text goes
// through a group.
void Renderer::DrawText(const Leaf& leaf, const Matrix& to_device) {
  if (!leaf.compositing.IsOpaque() && HasSeveralGlyphs(*leaf.shape)) {
    return DrawTextAsOne(leaf, to_device);
  }
  IntRect area = clip().bounds;
  // Finding the bounds of text takes its outlines, and a plain colour does not need them.
  const Ref<const Paint>& paint = leaf.paint && !ignores_paints_ ? leaf.paint : inherited_.paint;
  // The margin makes room for glyphs that are moved by up to a pixel when placed on whole pixels,
  // and for their bitmaps being rounded outwards.
  if ((paint && !paint->As<ConstantPaint>()) || leaf.compositing.soft_mask) {
    area = area.Intersect(to_device.MapRect(leaf.shape->Bounds()).RoundOut().Inflate(kGlyphMargin));
  }
  Brush brush;
  if (area.IsEmpty() || !LoadBrush(leaf, area, brush)) return;
  Painter painter(layer(), clip().mask(), brush, leaf.compositing);
  for (const TextRun& run : leaf.shape->runs()) {
    if (run.source) DrawRun(leaf, run, to_device, area, painter);
  }
}

// Transparent glyphs of one shape meet their backdrop as one object, so that where two of them
// overlap it is covered once: the glyphs of a text object knock each other out (ISO 32000-1,
// 9.3.8). Glyphs that are to show through each other come as shapes of their own.
void Renderer::DrawTextAsOne(const Leaf& leaf, const Matrix& to_device) {
  const Rect bounds = leaf.shape->Bounds();
  if (bounds.IsNothing()) return;
  // The group's clip is in the leaf's space, so the margin in pixels is converted back. At half
  // scale the inverse has scale 2, and 2 pixels become 4 units. A matrix without an inverse gets
  // no margin.
  const std::optional<Matrix> from_device = to_device.Inverse();
  const double margin = from_device ? kGlyphMargin * from_device->MaxScale() : 0;
  GroupAttributes whole =
      GroupAttributes::ForClip(Shape::Rectangle(bounds.Inflate(margin)), leaf.matrix);
  whole.transparency.emplace().compositing = leaf.compositing;
  const int depth = open_groups();
  if (!BeginGroup(whole)) return;
  // If drawing raises, this closes the groups opened since; after a normal EndGroup the depth is
  // already back and nothing is left to close.
  const ScopeExit close_after_raise([&] { EndGroupsDownTo(depth); });
  Leaf opaque = leaf;
  // The group now carries the compositing, so the leaf must not apply it again. It also has to
  // count as opaque when it comes back to DrawText, or it would be sent here without end.
  opaque.compositing = {};
  Draw(opaque);
  EndGroup();
}

void Renderer::DrawRun(const Leaf& leaf, const TextRun& run, const Matrix& to_device,
                       const IntRect& area, Painter& painter) {
  const GlyphSource& source = *run.source;
  // The strike depends only on the linear part, so equal glyphs at different positions share their
  // bitmaps. A singular matrix flattens glyphs to nothing.
  const Matrix size = (run.matrix * to_device).Linear();
  if (!size.IsFinite() || size.Determinant() == 0) return;
  GlyphBitmaps& cache = glyph_cache();
  const bool smooth = context_.options.smooth_text;
  const uint64_t strike = cache.FindStrike(source, size, TextThreshold());
  // A baseline along the pixels is put between two rows of them, where the letters are sharpest.
  const bool whole_x = !smooth || size.a == 0, whole_y = !smooth || size.b == 0;
  // Smoothed horizontal text (size.b is 0) thus keeps subpixel places across but whole rows down,
  // which also leaves fewer variants of each glyph to cache.
  const auto placing = [smooth](bool whole) {
    if (!whole) return Placing::kSubpixel;
    return smooth ? Placing::kHoldingPixel : Placing::kNearestPixel;
  };
  constexpr Rect kDevice = {-IntRect::kMaxCoordinate, -IntRect::kMaxCoordinate,
                            IntRect::kMaxCoordinate, IntRect::kMaxCoordinate};

  for (const Glyph& glyph : run.glyphs) {
    const Point origin = to_device.Apply({glyph.x, glyph.y});
    // Keeps the conversions to int in PlaceOf within range, and drops an origin that is NaN.
    if (!kDevice.Contains(origin)) continue;
    const Place x = PlaceOf(origin.x, placing(whole_x)), y = PlaceOf(origin.y, placing(whole_y));
    const GlyphBitmaps::Key key = {strike, glyph.id, x.subpixel, y.subpixel};
    const GlyphBitmap* bitmap = cache.Find(key);
    if (!bitmap) {
      // The bitmap is made as if the origin lay in pixel (0, 0), moved only by its subpixel part.
      // Its bounds are therefore relative, and are offset by the whole pixels when painted.
      const Matrix to_bitmap =
          size * Matrix::Translation(1.0 * x.subpixel / kSubpixels, 1.0 * y.subpixel / kSubpixels);
      bitmap =
          cache.Add(key, source.HasProcedures() ? RasterizeProcedure(source, glyph.id, to_bitmap)
                                                : RasterizeOutline(source, glyph.id, to_bitmap));
    }
    // The note that a glyph has no bitmap is cached as well, so this is found out once per key.
    // Such a glyph is drawn with its exact matrix, not the snapped place.
    if (bitmap->is_direct) {
      DrawGlyphDirectly(leaf, source, glyph.id, run.GlyphMatrix(glyph) * to_device, area, painter);
      continue;
    }
    const IntRect placed = bitmap->bounds.Offset(x.pixel, y.pixel), shown = placed.Intersect(area);
    if (shown.IsEmpty()) continue;
    // Index of the first visible coverage byte. If the bitmap is 10 wide, starts at (10, 5) and
    // shows from (12, 8), it is 3 * 10 + 2 = 32. The row step stays the full width.
    const int hidden = (shown.y0 - placed.y0) * placed.width() + shown.x0 - placed.x0;
    painter.PaintBitmap(shown, bitmap->coverage.data() + hidden, placed.width());
  }
}

// The scanner is shared by the whole renderer, so its result must be swept before the next outline
// or shape is begun.
void Renderer::ScanOutline(const Path& outline, const Matrix& to_device, const IntRect& area) {
  scanner_.Begin(area, FillRule::kNonZero, TextThreshold());
  scanner_.AddPath(outline, to_device);
}

void Renderer::DrawGlyphDirectly(const Leaf& leaf, const GlyphSource& source, uint32_t glyph,
                                 const Matrix& to_device, const IntRect& area, Painter& painter) {
  if (source.HasProcedures()) return DrawProcedure(leaf, source.Procedure(glyph), to_device);
  ScanOutline(glyph_cache().FindOutline(source, glyph), to_device, area);
  PaintScanned(painter);
}

void Renderer::DrawProcedure(const Leaf& leaf, const GlyphProcedure& procedure,
                             const Matrix& to_device) {
  if (!procedure.content) return;
  // Taken before the group opens, because ToDevice() depends on the innermost frame. The nested
  // renderer is made after it, so that it gets the group's layer and clip.
  const PlacedPaint paint = PaintOf(leaf);
  // The glyph meets its backdrop as one object.
  GroupAttributes whole;
  whole.transparency.emplace().compositing = leaf.compositing;
  const int depth = open_groups();
  if (!BeginGroup(whole)) return;
  const ScopeExit close_after_raise([&] { EndGroupsDownTo(depth); });
  Renderer nested(context_, layer(), clip());
  nested.inherited_ = paint;
  // The glyph is a stencil if it says so, if the leaf demands it, or if this renderer already
  // ignores paints, so that the state carries on into glyphs within glyphs.
  RunNested(nested,
            {procedure.content, to_device, Rect::Everything(),
             procedure.is_stencil || ignores_paints_ || (leaf.flags & Leaf::kStencilGlyphs) != 0});
  EndGroup();
}

GlyphBitmap Renderer::RasterizeOutline(const GlyphSource& source, uint32_t glyph,
                                       const Matrix& to_bitmap) {
  const Path& outline = glyph_cache().FindOutline(source, glyph);
  const Rect bounds = to_bitmap.MapRect(outline.Bounds());
  // A glyph without ink, such as a space, gives an empty bitmap. That is cached like others, and
  // DrawRun skips it.
  if (bounds.IsNothing()) return {};
  if (!FitsBitmap(bounds)) return {.is_direct = true};
  ScanOutline(outline, to_bitmap, bounds.RoundOut());
  if (scanner_.bounds().IsEmpty()) return {};
  GlyphBitmap bitmap = BlankBitmap(scanner_.bounds());
  const Plane plane = ViewOf(bitmap);
  MaskWriter writer(plane, nullptr);
  scanner_.Sweep(writer);
  return bitmap;
}

// Most such glyphs are little images, which would be stretched to whole pixels. Drawn larger and
// then reduced, they keep their shape and their place.
GlyphBitmap Renderer::RasterizeProcedure(const GlyphSource& source, uint32_t glyph,
                                         const Matrix& to_bitmap) {
  const GlyphProcedure procedure = source.Procedure(glyph);
  if (!procedure.content) return {};
  // A bitmap holds coverage only, so a glyph with colours of its own cannot be cached in one.
  if (!procedure.is_stencil || !context_.options.smooth_text) return {.is_direct = true};
  const Rect bounds = to_bitmap.MapRect(procedure.content->Bounds(InsideGlyph::kYes));
  if (bounds.IsNothing()) return {};
  if (!FitsBitmap(bounds)) return {.is_direct = true};

  GlyphBitmap bitmap = BlankBitmap(bounds.Inflate(0.25).RoundOut());
  // Either way the large drawing stays near 512 pixels a side: 64 * 8 for small glyphs, 256 * 2
  // for the largest.
  const int scale = std::max(bounds.width(), bounds.height()) <= kLargestFinelySampled ? 8 : 2;
  const int width = bitmap.bounds.width(), height = bitmap.bounds.height();
  Layer large(StencilFormat(), {0, 0, width * scale, height * scale}, context_.budget);
  // The bitmap's corner is moved to zero before enlarging, so at scale 8 a point 3 pixels right of
  // it lands in column 24.
  const Matrix to_large = to_bitmap * Matrix::Translation(-bitmap.bounds.x0, -bitmap.bounds.y0) *
                          Matrix::Scale(scale, scale);
  DrawNested({procedure.content, to_large, Rect::Everything(), true}, large);
  const Plane alpha = large.TakePixels().alpha;
  // Each coverage byte becomes the mean of a square of samples, 64 of them at scale 8 and 4 at
  // scale 2.
  BoxFilter(
      {width * scale, width}, {height * scale, height}, [&](int y) { return alpha.Row(y); },
      Plane({0, 0, width, height}, 1, bitmap.coverage.data(), width));
  return bitmap;
}

}  // namespace zolf::vexel
