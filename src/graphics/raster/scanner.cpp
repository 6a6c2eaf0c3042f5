/*
 * Turns polygons or a single rectangle into rows of coverage, which go to a SpanSink. Begin must
 * come first for each shape, as it clears the edges of the last one. Paths and polygons are then
 * gathered as edges in subpixels relative to the area's corner, while the covered pixels and an
 * estimate of AGG's cells grow along with them. Sweep feeds the edges to AGG strip by strip, and
 * Row passes the resulting cells on to the sink. A rectangle is kept as one diagonal edge and
 * swept by plain arithmetic without AGG.
 */
#include "graphics/raster/scanner.h"

#include <agg_rasterizer_scanline_aa_nogamma.h>

#include <cmath>

#include "graphics/model/pixel_math.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

constexpr int kShift = agg::poly_subpixel_shift;
constexpr int kSubpixels = agg::poly_subpixel_scale;
constexpr double kCurveTolerance = 0.04;
// Longer edges are halved, so that what AGG is given lies near the area and fits its integers.
constexpr double kLongestEdge = 512;
// AGG drops the cells beyond its limit, so a shape with very many is swept in strips.
constexpr uint64_t kCellsPerStrip = 1 << 20;
// AGG counts this in blocks of 4096 cells, so the limit is 1 << 26 cells, 64 times the aim for a
// strip. That leaves room for cells spread unevenly over the strips.
constexpr unsigned kCellBlockLimit = 1 << 14;

}  // namespace

// Made at the first sweep that needs AGG and then kept. The rasterizer does not clip, so AddEdge
// has to keep the coordinates small.
struct Scanner::Cells : KSAlloc {
  agg::rasterizer_scanline_aa_nogamma<agg::rasterizer_sl_no_clip> rasterizer{kCellBlockLimit};
};

// Stands where AGG expects a scanline. It joins neighbouring cells into spans and passes on those
// that lie in the area.
class Scanner::Row {
 public:
  // Works in columns relative to the area, in a buffer that Sweep must have sized beforehand.
  Row(Scanner& scanner, SpanSink& sink, int y)
      : scanner_(scanner), sink_(sink), coverage_(scanner.row_coverage_.data()), y_(y) {}

  void reset_spans() {}
  // Even an empty row counts as done, so that AGG never moves on to the next by itself.
  unsigned num_spans() const { return 1; }
  void finalize(int) { Flush(); }
  void add_cell(int x, unsigned coverage) { add_span(x, 1, coverage); }

  void add_span(int x, int count, unsigned exact_coverage) {
    // Edges beside the area were put in the columns just outside it, and those cells are cut off
    // here.
    const int end = std::min(x + count, scanner_.area_.width());
    const uint8_t coverage = scanner_.Quantize(exact_coverage);
    x = std::max(x, 0);
    if (x >= end || coverage == 0) return;
    constexpr int kShortestRun = 16;
    // Long stretches of equal coverage go out as a run without being written to the buffer. The
    // pending span is flushed first, so that the sink gets the row from left to right.
    if (end - x >= kShortestRun) {
      Flush();
      return sink_.Run(scanner_.area_.x0 + x, y_, end - x, coverage);
    }
    // A gap ends the pending span; a cell that starts at end_ simply extends it.
    if (x != end_) {
      Flush();
      begin_ = x;
    }
    for (end_ = x; end_ < end; ++end_) coverage_[end_] = coverage;
  }

 private:
  void Flush() {
    if (begin_ < end_)
      sink_.Span(scanner_.area_.x0 + begin_, y_, end_ - begin_, coverage_ + begin_);
    begin_ = end_;
  }

  Scanner& scanner_;
  SpanSink& sink_;
  uint8_t* coverage_;
  int y_;
  int begin_ = 0, end_ = 0;
};

Scanner::Scanner() = default;
Scanner::~Scanner() = default;

void Scanner::Begin(const IntRect& area, FillRule rule, uint8_t threshold) {
  area_ = area;
  covered_ = {};
  rule_ = rule;
  threshold_ = threshold;
  is_rectangle_ = false;
  edges_.clear();
  cell_estimate_ = 0;
}

void Scanner::AddPath(const Path& path, const Matrix& to_device) {
  flattener_.Flatten(path, to_device, kCurveTolerance,
                     [this](Polyline polygon, bool) { AddPolygon(polygon); });
}

void Scanner::AddPolygon(Polyline polygon, const Matrix& to_device) {
  if (polygon.empty()) return;
  // Starting from the last vertex adds the closing edge, so polygons need not repeat their first
  // point.
  Point previous = to_device.Apply(polygon.back().point);
  for (const PolylineVertex& vertex : polygon) {
    const Point point = to_device.Apply(vertex.point);
    // The sum is finite only if all four numbers are, so one test drops edges with a NaN or an
    // infinity.
    if (std::isfinite(previous.x + previous.y + point.x + point.y)) AddEdge(previous, point);
    previous = point;
  }
}

Scanner::Edge Scanner::ToEdge(Point from, Point to) const {
  const auto fixed = [](double value, int origin) {
    // The margin keeps the number positive, so that cutting it rounds to the nearest.
    constexpr int64_t kMargin = int64_t{IntRect::kMaxCoordinate} * 2 * kSubpixels;
    // The area's origin is subtracted as an integer after rounding, so an edge gets the same
    // subpixels whatever the area is. At 256 subpixels, 10.5 with origin 8 gives 2688 - 2048 =
    // 640, or 2.5 pixels.
    const auto rounded = static_cast<int64_t>(value * kSubpixels + (kMargin + 0.5));
    return static_cast<int>(rounded - kMargin - int64_t{origin} * kSubpixels);
  };
  return {fixed(from.x, area_.x0), fixed(from.y, area_.y0), fixed(to.x, area_.x0),
          fixed(to.y, area_.y0)};
}

// Edges are never cut at the area's border, which would move them by a rounding error.
void Scanner::AddEdge(Point from, Point to) {
  const Rect box = Rect::Between(from, to);
  if (box.y1 <= area_.y0 || box.y0 >= area_.y1) return;
  // Such edges cannot be dropped: one on the left sets the winding of the pixels to its right, and
  // one on the right ends the span, since AGG fills only between cells. Once upright, an edge can
  // be clamped in y without changing its slope.
  if (box.x1 <= area_.x0 || box.x0 >= area_.x1) {
    // Beside the area only the rows that it crosses count.
    from.x = to.x = box.x1 <= area_.x0 ? area_.x0 - 1 : area_.x1;
    from.y = std::clamp<double>(from.y, area_.y0, area_.y1);
    to.y = std::clamp<double>(to.y, area_.y0, area_.y1);
  } else if (box.width() + box.height() > kLongestEdge) {
    // An edge of 1000 by 40 is halved twice, to pieces of 250 by 10. Pieces that fall outside are
    // dropped or made upright on the way, so a very long edge does not leave many behind.
    const Point middle = from * 0.5 + to * 0.5;
    AddEdge(from, middle);
    return AddEdge(middle, to);
  }
  const Edge edge = ToEdge(from, to);
  if (edge.y0 == edge.y1) return;
  Require(edges_.size() < limits::kEdgesPerShape, kErrDrawing);
  edges_.push_back(edge);
  const auto [left, right] = std::minmax(edge.x0, edge.x1);
  const auto [top, bottom] = std::minmax(edge.y0, edge.y1);
  // The bottom is exclusive: an edge that ends exactly on a row boundary does not touch the next
  // row. Width plus height is an upper estimate, as an edge through 3 by 2 cells meets at most 4
  // of them.
  const IntRect cells = {left >> kShift, top >> kShift, (right >> kShift) + 1,
                         ((bottom - 1) >> kShift) + 1};
  cell_estimate_ += cells.width() + cells.height();
  covered_ = covered_.Union(cells.Offset(area_.x0, area_.y0));
}

// To be called straight after Begin, since SweepRectangle reads the diagonal from edges_[0]. A
// rectangle outside the area leaves covered_ empty.
void Scanner::SetRectangle(const Rect& rect) {
  const Rect visible = rect.Intersect(Rect::From(area_));
  if (visible.IsNothing()) return;
  const Edge diagonal = ToEdge({visible.x0, visible.y0}, {visible.x1, visible.y1});
  is_rectangle_ = true;
  edges_.push_back(diagonal);
  covered_ =
      IntRect{diagonal.x0 >> kShift, diagonal.y0 >> kShift,
              (diagonal.x1 + kSubpixels - 1) >> kShift, (diagonal.y1 + kSubpixels - 1) >> kShift}
          .Offset(area_.x0, area_.y0);
}

uint8_t Scanner::Quantize(unsigned coverage) const {
  // A full pixel in SweepRectangle comes to 256 * 256 >> 8 = 256, which must be cut to 255 to fit
  // a byte.
  if (threshold_ == kSmooth) return std::min<unsigned>(coverage, kOpaque);
  return coverage >= threshold_ ? kOpaque : 0;
}

void Scanner::Sweep(SpanSink& sink) {
  const IntRect rows = bounds();
  if (rows.IsEmpty()) return;
  if (is_rectangle_) return SweepRectangle(sink);
  if (!cells_) cells_ = std::make_unique<Cells>();
  row_coverage_.ResizeForOverwrite(area_.width());
  // With 300 rows and an estimate of 3 << 20 cells, a strip has 300 / 4 + 1 = 76 rows. The final 1
  // keeps the step above zero, and lets a shape under the limit go in one strip.
  const auto strip = static_cast<int>(rows.height() / (cell_estimate_ / kCellsPerStrip + 1) + 1);
  for (int y = rows.y0; y < rows.y1; y += strip) SweepStrip(y, std::min(y + strip, rows.y1), sink);
}

void Scanner::SweepStrip(int y0, int y1, SpanSink& sink) {
  auto& rasterizer = cells_->rasterizer;
  rasterizer.reset();
  rasterizer.filling_rule(rule_ == FillRule::kEvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
  const int top = (y0 - area_.y0) * kSubpixels, bottom = (y1 - area_.y0) * kSubpixels;
  for (const Edge& edge : edges_) {
    // An edge that crosses a strip's border is given whole to both strips, as cutting it would
    // shift it by rounding.
    if (std::max(edge.y0, edge.y1) <= top || std::min(edge.y0, edge.y1) >= bottom) continue;
    rasterizer.edge(edge.x0, edge.y0, edge.x1, edge.y1);
  }
  for (int y = y0; y < y1; ++y) {
    Row row(*this, sink, y);
    if (rasterizer.navigate_scanline(y - area_.y0)) rasterizer.sweep_scanline(row);
  }
}

void Scanner::SweepRectangle(SpanSink& sink) const {
  const Edge& rect = edges_[0];
  const auto overlap = [](int pixel, int low, int high) {
    return std::min(high, (pixel + 1) * kSubpixels) - std::max(low, pixel * kSubpixels);
  };
  const IntRect pixels = covered_.Offset(-area_.x0, -area_.y0);
  const int left = overlap(pixels.x0, rect.x0, rect.x1);
  // In a rectangle one pixel wide, the left overlap already accounts for both sides, so the right
  // column counts as full and is not drawn again.
  const int right = pixels.width() > 1 ? overlap(pixels.x1 - 1, rect.x0, rect.x1) : kSubpixels;
  // From 0.25 to 3.5 the overlaps are 192 on the left and 128 on the right, so the full columns
  // are 1 and 2. In a full row the three runs get coverage 192, 255 and 128.
  const int begin = covered_.x0 + (left < kSubpixels), end = covered_.x1 - (right < kSubpixels);
  for (int y = covered_.y0; y < covered_.y1; ++y) {
    const int height = overlap(y - area_.y0, rect.y0, rect.y1);
    const auto run = [&](int x0, int x1, int width) {
      const uint8_t coverage = Quantize(width * height >> kShift);
      if (x0 < x1 && coverage != 0) sink.Run(x0, y, x1 - x0, coverage);
    };
    run(covered_.x0, begin, left);
    run(begin, end, kSubpixels);
    run(end, covered_.x1, right);
  }
}

}  // namespace zolf::vexel
