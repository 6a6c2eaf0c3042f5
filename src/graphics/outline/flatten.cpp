/*
 * Maps a path's nodes in turn and gathers each subpath's vertices, which Finish hands to the sink
 * at the next move, at a close or at the end of the path. Curves become short sides at equal
 * parameter steps. The sink sees the shared vertex buffer, so it must use the polyline before it
 * returns.
 */
#include "graphics/outline/flatten.h"

#include <algorithm>
#include <cmath>

#include "runtime/limits.h"

namespace zolf::vexel {

void Flattener::Flatten(const Path& path, const Matrix& matrix, double tolerance,
                        PolylineSink sink) {
  vertices_.clear();
  const auto nodes = path.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Point point = matrix.Apply(nodes[i].point);
    switch (nodes[i].kind) {
      case PointKind::kMove:
      case PointKind::kClose:
        Finish(nodes[i].kind == PointKind::kClose, sink);
        // After a close, the node's own point begins what follows; if nothing does, Finish drops
        // the lone vertex.
        vertices_.push_back({point});
        break;
      case PointKind::kLine:
        vertices_.push_back({point});
        break;
      case PointKind::kCurve:
        AddCurve(point, matrix.Apply(nodes[i + 1].point), matrix.Apply(nodes[i + 2].point),
                 tolerance);
        i += 2;
        break;
    }
  }
  Finish(false, sink);
}

void Flattener::AddCurve(Point control1, Point control2, Point end, double tolerance) {
  const Point start = vertices_.back().point;
  // Wang's formula bounds the error of equal steps by the curve's second differences.
  const Point bend1 = start - control1 * 2 + control2;
  const Point bend2 = control1 - control2 * 2 + end;
  // A bend of 4 at a tolerance of 0.1 gives sqrt(30), about 5.48, hence 6 steps. A result that is
  // not a number fails the comparison below and takes the limit.
  const double wanted = std::sqrt(0.75 * std::max(bend1.Length(), bend2.Length()) / tolerance);
  const int steps =
      wanted < limits::kCurveSegments ? static_cast<int>(wanted) + 1 : limits::kCurveSegments;
  const Point linear = (control1 - start) * 3, square = bend1 * 3, cube = bend2 - bend1;
  for (int step = 1; step < steps; ++step) {
    const double t = static_cast<double>(step) / steps;
    vertices_.push_back({start + (linear + (square + cube * t) * t) * t, true});
  }
  vertices_.push_back({end});
}

void Flattener::Finish(bool closed, PolylineSink sink) {
  const auto is_finite = [](const PolylineVertex& v) {
    // One infinite or NaN coordinate spoils the sum, so a single test covers both.
    return std::isfinite(v.point.x + v.point.y);
  };
  if ((closed || vertices_.size() > 1) &&
      std::all_of(vertices_.begin(), vertices_.end(), is_finite)) {
    sink(vertices_, closed);
  }
  vertices_.clear();
}

}  // namespace zolf::vexel
