/*
 * Builds paths as one flat list of nodes and answers questions about their extent. The building
 * methods ensure that a path with any nodes begins with a move, and they remember where the
 * current subpath starts so that a close can carry that point. After a close the current point is
 * therefore the start, and further segments go on from there without a new move.
 */
#include "graphics/model/path.h"

namespace zolf::vexel {

void Path::MoveTo(Point p) {
  nodes_.push_back({p, PointKind::kMove});
  subpath_start_ = p;
}

void Path::LineTo(Point p) {
  if (empty()) return MoveTo(p);
  nodes_.push_back({p, PointKind::kLine});
}

void Path::CurveTo(Point control1, Point control2, Point end) {
  if (empty()) MoveTo(control1);
  nodes_.insert(
      nodes_.end(),
      {{control1, PointKind::kCurve}, {control2, PointKind::kCurve}, {end, PointKind::kCurve}});
}

void Path::Close() {
  if (empty() || nodes_.back().kind == PointKind::kClose) return;
  nodes_.push_back({subpath_start_, PointKind::kClose});
}

void Path::AddRectangle(double x, double y, double width, double height) {
  subpath_start_ = {x, y};
  nodes_.insert(nodes_.end(), {{{x, y}, PointKind::kMove},
                               {{x + width, y}, PointKind::kLine},
                               {{x + width, y + height}, PointKind::kLine},
                               {{x, y + height}, PointKind::kLine},
                               {{x, y}, PointKind::kClose}});
}

void Path::Append(const Path& other, const Matrix& matrix) {
  if (other.empty()) return;
  // By index, because a path may be appended to itself.
  for (size_t i = 0, count = other.nodes_.size(); i < count; ++i) {
    nodes_.push_back({matrix.Apply(other.nodes_[i].point), other.nodes_[i].kind});
  }
  // The last subpath of the appended path is now the current one, so a later Close must return to
  // its start.
  subpath_start_ = matrix.Apply(other.subpath_start_);
}

Rect Path::Bounds() const {
  if (empty()) return Rect::Nothing();
  Rect bounds = Rect::Between(nodes_[0].point, nodes_[0].point);
  for (const Node& node : nodes_) bounds.Include(node.point);
  return bounds;
}

std::optional<Rect> Path::AsRectangle() const {
  constexpr size_t kCorners = 4;
  // Four corners are enough, since filling closes a subpath anyway. The longest form is a move,
  // three lines, a line back, a close and a stray move: seven nodes.
  if (nodes_.size() < kCorners || nodes_.size() > kCorners + 3) return std::nullopt;
  for (size_t i = 1; i < nodes_.size(); ++i) {
    const Node& node = nodes_[i];
    // After the corners there may be a line back to the start, a close, and a stray move.
    const bool fits = i < kCorners
                          ? node.kind == PointKind::kLine
                          : node.kind != PointKind::kCurve &&
                                (node.point == nodes_[0].point ||
                                 (node.kind == PointKind::kMove && i + 1 == nodes_.size()));
    if (!fits) return std::nullopt;
  }
  const Point a = nodes_[0].point, b = nodes_[1].point, c = nodes_[2].point, d = nodes_[3].point;
  // The first side may run along x or along y. For (0, 0), (10, 0), (10, 5), (0, 5) the first test
  // holds and a and c are opposite corners; a square turned by 45 degrees fails both.
  const bool across_first = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
  const bool upright_first = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
  if (!across_first && !upright_first) return std::nullopt;
  return Rect::Between(a, c);
}

}  // namespace zolf::vexel
