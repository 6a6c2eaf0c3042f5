/*
 * Makes shaders for tiling patterns in one of two ways. When one period is small in device pixels,
 * FindTile draws it once into a tile, which the shader then repeats under the matrix. Otherwise
 * the copies that reach the painted area are drawn straight into a pixmap of that area, which is
 * not kept. Both ways go through DrawCopies, which asks PlaceCopies for the offsets along each
 * axis and has the cell drawn at every pair of them.
 */
#include "graphics/raster/pattern_shader.h"

#include <cmath>

#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// In pixels.
constexpr double kLargestTileArea = 200 * 200;
// The area alone would let through a strip one pixel wide and 40000 long.
constexpr double kLongestTileSide = 16384;
constexpr double kRoundingError = 0.001;

// The places along one axis of the copies of a cell that reach into a stretch. Cells that lie
// thicker than they can be told apart are thinned out.
Vector<double> PlaceCopies(double cell_begin, double cell_end, double step, double begin,
                           double end, double most) {
  // Keeps out copies that merely touch the stretch. For a cell from 0 to 10, a step of 10 and a
  // stretch from 0 to 25, first is 0 and count 3, which gives 0, 10 and 20; the copy at -10 ends
  // where the stretch begins and is left out.
  constexpr double kTouching = 1e-6;
  const double first = std::ceil((begin - cell_end) / step + kTouching);
  const double count = std::floor((end - cell_begin) / step - kTouching) - first + 1;
  Vector<double> places;
  if (!std::isfinite(count)) return places;
  // Keeps the number of places within `most`: 10 copies with a limit of 4 give a stride of 3, and
  // so copies 0, 3, 6 and 9. If the count is zero or negative the loop does not run.
  const double stride = std::ceil(count / most);
  for (double i = 0; i < count; i += stride) places.push_back((first + i) * step);
  return places;
}

// `area` is the part of pattern space that the layer shows.
Ref<const SharedPixmap> DrawCopies(const TilingPaint& pattern, const Matrix& to_layer,
                                   const Rect& area, const IntRect& bounds, double most,
                                   const PaintSite& site, NestedDrawer draw) {
  const bool is_stencil = pattern.color != nullptr;
  Layer layer(is_stencil ? StencilFormat() : site.format, bounds, site.budget);
  const Rect& cell = pattern.bbox;
  const auto across =
      PlaceCopies(cell.x0, cell.x1, std::abs(pattern.x_step), area.x0, area.x1, most);
  for (const double y :
       PlaceCopies(cell.y0, cell.y1, std::abs(pattern.y_step), area.y0, area.y1, most)) {
    for (const double x : across)
      draw({pattern.cell, Matrix::Translation(x, y) * to_layer, cell, is_stencil}, layer);
  }
  Pixmap pixels = layer.TakePixels();
  // Without its colour plane the pixmap is a mask, and the paint's colour comes from elsewhere.
  if (is_stencil) pixels.color = {};
  return MakeRef<SharedPixmap>(std::move(pixels));
}

bool IsWhole(double pixels) { return std::abs(pixels - std::round(pixels)) < kRoundingError; }

}  // namespace

ShaderPtr PatternShaders::Make(const TilingPaint& pattern, const PaintSite& site,
                               NestedDrawer draw) {
  const std::optional<Matrix> to_pattern = site.to_device.Inverse();
  const double x_step = std::abs(pattern.x_step), y_step = std::abs(pattern.y_step);
  // Written as negations so that a step that is not a number is turned away too.
  if (!to_pattern || !(x_step > 0) || !(y_step > 0) || pattern.bbox.IsNothing()) return nullptr;
  const double width = x_step * site.to_device.ScaleX(), height = y_step * site.to_device.ScaleY();
  if (!(width * height <= kLargestTileArea && std::max(width, height) <= kLongestTileSide)) {
    const Rect area = to_pattern->MapRect(Rect::From(site.area.Inflate(1)));
    // The pixmap has the device's own pixels, so the default sampling takes them over unchanged.
    return MakePixmapShader(DrawCopies(pattern, site.to_device, area, site.area,
                                       4 * limits::kPatternCopies, site, draw));
  }

  // The tile is one period from the cell's corner on, stretched to whole pixels.
  const auto whole = [](double pixels) {
    // Rounds up, but forgives a rounding error: 20.0005 gives 20, 20.3 gives 21, and 0.2 still
    // gives 1, since a tile must not be empty.
    return std::max(static_cast<int>(std::ceil(pixels - kRoundingError)), 1);
  };
  const IntRect bounds = {0, 0, whole(width), whole(height)};
  // Takes the cell's corner to 0, 0, where a repeated pixmap has to begin, and one step to the
  // tile's full side. A step of 10 that covers 20.3 pixels is drawn at a scale of 2.1 into 21
  // pixels.
  const Matrix to_tile = Matrix::Translation(-pattern.bbox.x0, -pattern.bbox.y0) *
                         Matrix::Scale(bounds.x1 / x_step, bounds.y1 / y_step);
  Sampling sampling = {.device_to_pixmap = *to_pattern * to_tile, .repeat = true};
  if (!sampling.device_to_pixmap.IsFinite()) return nullptr;
  // An upright tile whose periods are whole pixels already matches the device's grid in size, and
  // interpolation would just blur it.
  sampling.interpolate = site.options.smooth_line_art &&
                         !(site.to_device.IsRectilinear() && IsWhole(width) && IsWhole(height));
  return MakePixmapShader(FindTile(pattern, to_tile, bounds, site, draw), sampling);
}

Ref<const SharedPixmap> PatternShaders::FindTile(const TilingPaint& pattern, const Matrix& to_tile,
                                                 const IntRect& bounds, const PaintSite& site,
                                                 NestedDrawer draw) {
  const bool is_stencil = pattern.color != nullptr;
  for (const Tile& tile : tiles_) {
    // The pattern's colour is not compared, because a stencil tile holds no colour and serves them
    // all.
    if (tile.cell == pattern.cell && tile.bbox == pattern.bbox && tile.to_tile == to_tile &&
        tile.pixels->bounds() == bounds && tile.is_stencil == is_stencil &&
        tile.format.Equals(site.format)) {
      return tile.pixels;
    }
  }
  const Rect& cell = pattern.bbox;
  // The period is one step long, not one bbox. Where the bbox is larger than the step,
  // neighbouring copies reach into the period and are drawn into the tile as well.
  const Rect period = {cell.x0, cell.y0, cell.x0 + std::abs(pattern.x_step),
                       cell.y0 + std::abs(pattern.y_step)};
  auto pixels = DrawCopies(pattern, to_tile, period, bounds, limits::kPatternCopies, site, draw);
  // Room is made after the drawing, so tiles that nested patterns might add to this cache
  // meanwhile are counted. Shaders that still use the dropped tile hold their own reference to its
  // pixels.
  if (tiles_.size() == limits::kCachedPatternTiles) tiles_.erase(tiles_.begin());
  tiles_.push_back({pattern.cell, pattern.bbox, to_tile, site.format, is_stencil, pixels});
  return pixels;
}

}  // namespace zolf::vexel
