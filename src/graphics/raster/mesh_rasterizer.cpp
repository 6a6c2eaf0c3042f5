/*
 * Paints a mesh shading into a pixmap the size of the painted area. ReadMesh hands over triangles
 * and patches; their points go to device space and their values to levels from 0 to 255, and
 * patches are cut into small triangles. Fill then walks each triangle row by row between two edge
 * crossings. Later triangles overwrite earlier ones, and pixels that none covers keep alpha 0.
 */
#include "graphics/raster/mesh_rasterizer.h"

#include <cmath>

#include "graphics/model/mesh_reader.h"
#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

constexpr double kPatchCellPixels = 5;
constexpr int kMostPatchCells = 64;
constexpr int kTrianglesBetweenPolls = 4096;

Point OnCurve(Point a, Point b, Point c, Point d, double t) {
  const double s = 1 - t;
  return a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t);
}

// A pixel belongs to the triangle that holds its centre, so neighbours leave no seam.
class MeshRasterizer final : public MeshVisitor {
 public:
  MeshRasterizer(const Shading& shading, const PaintSite& site) : site_(site) {
    const ColorSpace* space = shading.info().color_space.get();
    if (!shading.info().functions.empty()) {
      // With functions, a vertex carries one parameter in place of a colour, so the pixmap gets a
      // single channel that holds the parameter. Its range follows those of x and y in `decode`.
      ranges_ = {std::get<MeshGeometry>(shading.geometry()).decode[2]};
    } else {
      // Blending two indices would give an unrelated entry, so vertices are looked up first and
      // blended in the base space.
      if (space->family() == ColorFamily::kIndexed)
        indexed_ = std::exchange(space, space->base().get());
      for (int c = 0; c < space->components(); ++c) ranges_.push_back(space->Range(c));
    }
    channels_ = static_cast<int>(ranges_.size());
    pixels_ = {Plane(site.area, channels_, site.budget), Plane(site.area, 1, site.budget)};
    pixels_.color.Fill(0);
    pixels_.alpha.Fill(0);
  }

  Pixmap TakePixels() { return std::move(pixels_); }

  void Triangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) override {
    Fill(ToDevice(a.point, a.values), ToDevice(b.point, b.values), ToDevice(c.point, c.values));
  }

  // The patch becomes a grid of triangles. Greater v, then greater u, is drawn later and so wins.
  void Patch(const MeshPatch& patch) override {
    Point p[4][4];
    Rect bounds = Rect::Nothing();
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j)
        bounds.Include(p[i][j] = site_.to_device.Apply(patch.points[i][j]));
    }
    // A Bezier surface stays within the box around its control points, so a patch whose box misses
    // the area can be dropped.
    if (bounds.Intersect(Rect::From(site_.area)).IsNothing()) return;
    const double wanted = std::max(bounds.width(), bounds.height()) / kPatchCellPixels;
    // A patch 300 pixels wide gets 61 cells. The comparison comes before the cast, so that a huge
    // patch does not overflow an int.
    const int cells = wanted < kMostPatchCells ? static_cast<int>(wanted) + 1 : kMostPatchCells;
    Components corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = ToLevels(patch.corners[i]);

    // Row 0 only lays the first line of points; each later row is joined to the one before, which
    // the swap keeps.
    for (int row = 0; row <= cells; ++row) {
      std::swap(grid_row_, previous_grid_row_);
      LayGridRow(p, corners, 1.0 * row / cells, cells);
      for (int i = 0; i < cells && row > 0; ++i) {
        Fill(previous_grid_row_[i], previous_grid_row_[i + 1], grid_row_[i]);
        Fill(previous_grid_row_[i + 1], grid_row_[i], grid_row_[i + 1]);
      }
    }
  }

 private:
  Components ToLevels(const Components& values) const {
    Components levels = values;
    if (indexed_) indexed_->ToBase(values.data(), levels.data());
    for (int c = 0; c < channels_; ++c) {
      // Levels stay fractional, so that rounding waits until FillRow: 50 in a range of -100 to 100
      // becomes 191.25.
      levels[c] = kOpaque * Interval{}.Clamp((levels[c] - ranges_[c].min) /
                                             (ranges_[c].max - ranges_[c].min));
    }
    return levels;
  }

  MeshVertex ToDevice(Point point, const Components& values) const {
    return {site_.to_device.Apply(point), ToLevels(values)};
  }

  void LayGridRow(const Point (&p)[4][4], const Components (&corners)[4], double v, int cells) {
    Point curve[4];
    // v runs along the second index of the points and u along the first, so corners 0, 1, 2, 3 lie
    // at (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
    for (int i = 0; i < 4; ++i) curve[i] = OnCurve(p[i][0], p[i][1], p[i][2], p[i][3], v);
    grid_row_.resize(cells + 1);
    for (int i = 0; i <= cells; ++i) {
      const double u = 1.0 * i / cells;
      grid_row_[i].point = OnCurve(curve[0], curve[1], curve[2], curve[3], u);
      for (int c = 0; c < channels_; ++c) {
        grid_row_[i].values[c] =
            static_cast<float>((1 - u) * ((1 - v) * corners[0][c] + v * corners[1][c]) +
                               u * ((1 - v) * corners[3][c] + v * corners[2][c]));
      }
    }
  }

  // The first pixel from `low` to `high` whose centre is not before `position`.
  static int FirstPixel(double position, int low, int high) {
    // Centres lie at half pixels: 2.5 gives 2 and 2.6 gives 3. The upper limit is applied before
    // the cast, so far-off points do not overflow.
    return position > low ? static_cast<int>(std::min<double>(std::ceil(position - 0.5), high))
                          : low;
  }

  void Fill(const MeshVertex& first, const MeshVertex& second, const MeshVertex& third) {
    if (++triangles_ % kTrianglesBetweenPolls == 0) site_.Poll();
    const MeshVertex *top = &first, *middle = &second, *bottom = &third;
    if (middle->point.y < top->point.y) std::swap(top, middle);
    if (bottom->point.y < middle->point.y) std::swap(middle, bottom);
    if (middle->point.y < top->point.y) std::swap(top, middle);
    const IntRect& area = site_.area;
    // Both ends are rounded alike, so a flat triangle has no rows, and each row's centre lies at
    // or after the top vertex and before the bottom one. Cross thus never divides by zero.
    const int end = FirstPixel(bottom->point.y, area.y0, area.y1);
    for (int y = FirstPixel(top->point.y, area.y0, area.y1); y < end; ++y) {
      Cross(*top, *bottom, y + 0.5, ends_[0]);
      // The long edge gives one crossing; the other lies on whichever short edge this row meets.
      const bool upper_half = y + 0.5 < middle->point.y;
      Cross(upper_half ? *top : *middle, upper_half ? *middle : *bottom, y + 0.5, ends_[1]);
      const bool reversed = ends_[1].point.x < ends_[0].point.x;
      FillRow(ends_[reversed], ends_[!reversed], y);
    }
  }

  void Cross(const MeshVertex& from, const MeshVertex& to, double y, MeshVertex& crossing) const {
    const double t = (y - from.point.y) / (to.point.y - from.point.y);
    crossing.point.x = from.point.x + (to.point.x - from.point.x) * t;
    for (int c = 0; c < channels_; ++c) {
      crossing.values[c] = Interval{from.values[c], to.values[c]}.At(static_cast<float>(t));
    }
  }

  void FillRow(const MeshVertex& left, const MeshVertex& right, int y) const {
    const IntRect& area = site_.area;
    const int begin = FirstPixel(left.point.x, area.x0, area.x1),
              end = FirstPixel(right.point.x, area.x0, area.x1);
    // Past this test some pixel centre lies between the ends, so right.x is greater than left.x
    // and the division below is sound.
    if (begin >= end) return;
    std::fill_n(pixels_.alpha.At(begin, y), end - begin, kOpaque);
    const double per_pixel = 1 / (right.point.x - left.point.x);
    uint8_t* out = pixels_.color.At(begin, y);
    for (int x = begin; x < end; ++x) {
      const auto t = static_cast<float>((x + 0.5 - left.point.x) * per_pixel);
      for (int c = 0; c < channels_; ++c) {
        *out++ = ToByte(Interval{left.values[c], right.values[c]}.At(t) * (1.f / kOpaque));
      }
    }
  }

  const PaintSite& site_;
  const ColorSpace* indexed_ = nullptr;
  Vector<Interval> ranges_;
  int channels_;
  Pixmap pixels_;
  Vector<MeshVertex> grid_row_, previous_grid_row_;
  MeshVertex ends_[2];
  uint64_t triangles_ = 0;
};

}  // namespace

Pixmap RasterizeMesh(const Shading& shading, const PaintSite& site) {
  MeshRasterizer rasterizer(shading, site);
  ReadMesh(shading, rasterizer);
  return rasterizer.TakePixels();
}

}  // namespace zolf::vexel
