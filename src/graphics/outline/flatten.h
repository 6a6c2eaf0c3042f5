// Turns paths into polylines.
#pragma once

#include <span>

#include "graphics/model/path.h"

namespace zolf::vexel {

struct PolylineVertex {
  Point point;
  bool inside_curve = false;  // no corner of the path, so a stroke's join style does not apply
};

using Polyline = std::span<const PolylineVertex>;

// Receives one subpath. A closed one does not repeat its first point.
using PolylineSink = FunctionRef<void(Polyline polyline, bool closed)>;

// It keeps its memory from path to path.
class Flattener {
 public:
  // Maps the path by `matrix`, after which no curve strays by more than `tolerance`. Subpaths that
  // are only a move are left out, and so are those with a point that is not finite.
  void Flatten(const Path& path, const Matrix& matrix, double tolerance, PolylineSink sink);

 private:
  void AddCurve(Point control1, Point control2, Point end, double tolerance);
  void Finish(bool closed, PolylineSink sink);

  Vector<PolylineVertex> vertices_;
};

}  // namespace zolf::vexel
