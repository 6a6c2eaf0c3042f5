// Finds how much of each pixel a set of polygons, or a rectangle, covers.
#pragma once

#include <memory>

#include "graphics/outline/flatten.h"
#include "graphics/raster/span_sink.h"

namespace zolf::vexel {

// A pixel gets the same coverage whatever area is asked for. It keeps its memory between shapes.
class Scanner {
 public:
  // Every pixel gets its exact coverage.
  static constexpr uint8_t kSmooth = 0;
  // Without smoothing a fill takes every pixel that it touches (ISO 32000-1, 10.6.4); lines and
  // glyphs would grow fat that way.
  static constexpr uint8_t kTouched = 2;
  static constexpr uint8_t kHalfCovered = 120;

  Scanner();
  ~Scanner();

  // Starts a shape, of which only `area` matters. Unless `threshold` is kSmooth, pixels are covered
  // wholly from that coverage on, and else not at all.
  void Begin(const IntRect& area, FillRule rule, uint8_t threshold);
  // In device space. Raises kErrDrawing when there are too many edges.
  void AddPolygon(Polyline polygon, const Matrix& to_device = {});
  void AddPath(const Path& path, const Matrix& to_device);
  // In place of polygons.
  void SetRectangle(const Rect& rect);

  // The part of the area that may be covered.
  IntRect bounds() const { return covered_.Intersect(area_); }
  void Sweep(SpanSink& sink);

 private:
  // In 256ths of a pixel from the area's corner.
  struct Edge {
    int x0, y0, x1, y1;
  };
  struct Cells;
  class Row;

  void AddEdge(Point from, Point to);
  Edge ToEdge(Point from, Point to) const;
  void SweepRectangle(SpanSink& sink) const;
  void SweepStrip(int y0, int y1, SpanSink& sink);
  uint8_t Quantize(unsigned coverage) const;

  IntRect area_;
  IntRect covered_;
  FillRule rule_ = FillRule::kNonZero;
  uint8_t threshold_ = kSmooth;
  bool is_rectangle_ = false;  // then the one edge is its diagonal
  Vector<Edge> edges_;
  uint64_t cell_estimate_ = 0;
  Flattener flattener_;
  std::unique_ptr<Cells> cells_;
  Bytes row_coverage_;
};

}  // namespace zolf::vexel
