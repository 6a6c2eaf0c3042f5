// Cuts polylines into dashes (ISO 32000-1, 8.4.3.6).
#pragma once

#include "graphics/outline/flatten.h"

namespace zolf::vexel {

class Dasher {
 public:
  // Receives a dash and the direction of the path at its end; a polyline that is not cut comes as
  // it is, without a direction.
  using Sink = FunctionRef<void(Polyline dash, bool closed, Point direction)>;

  // Dashes outside `area` may be left out. A pattern that is invalid, or finer than `tolerance`,
  // leaves the line solid.
  Dasher(const StrokeStyle& style, const Rect& area, double tolerance);

  void Dash(Polyline polyline, bool closed, Sink sink);

 private:
  bool InDash() const { return index_ % 2 == 0; }
  void Seek(double distance);
  void Follow(Point from, const PolylineVertex& to, Sink sink);
  void Walk(Point from, Point direction, double begin, double end, Sink sink);
  void EndDash(Sink sink);

  Vector<double> ends_;  // where each dash and each gap ends within the period; empty: solid
  double phase_;
  Rect area_;
  double dashes_left_;
  size_t index_ = 0;      // of the current dash or gap
  double remaining_ = 0;  // of its length
  Point direction_;
  Vector<PolylineVertex> dash_;
};

}  // namespace zolf::vexel
