/*
 * Turns a path into outlines to be filled: the path is flattened and dashed in its own space, and
 * each piece is then mapped into the pen's space, where AGG computes caps and joins. Of pieces
 * that have length, an open one yields a single polygon, up one side and back along the other, and
 * a closed one yields two of opposite direction. StrokeReach bounds how far an outline strays from
 * the path; StrokePath uses its plain form to decide which dashes may matter.
 */
#include "graphics/outline/stroker.h"

#include <agg_math_stroke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>

#include "graphics/outline/dasher.h"

namespace zolf::vexel {
namespace {

// What AGG's stroke geometry writes a cap or a join into.
struct Corner {
  using value_type = agg::point_d;

  // AGG calls this before it writes each cap or join; doing nothing lets them gather in one
  // polygon until Emit clears it.
  void remove_all() {}
  void add(const agg::point_d& p) { polygon->push_back({{p.x, p.y}}); }

  Vector<PolylineVertex>* polygon;
};

class Outliner {
 public:
  Outliner(const StrokeStyle& style, const Pen& pen, PolylineSink sink)
      : style_(style), pen_(pen), sink_(sink) {
    constexpr agg::line_cap_e kCaps[] = {agg::butt_cap, agg::round_cap, agg::square_cap};
    // AGG's arcs stray by an eighth of a unit over its scale, and their steps grow with the width.
    const double tolerance = std::max(pen.tolerance, pen.width / 65536);
    geometry_.approximation_scale(0.125 / tolerance);
    geometry_.width(pen.width);
    geometry_.line_cap(kCaps[style.cap <= LineCap::kProjecting ? static_cast<int>(style.cap) : 0]);
    geometry_.miter_limit(std::max(style.miter_limit, 1.0));
    geometry_.inner_join(agg::inner_jag);
  }

  // `direction` is that of the path where the polyline has no length of its own.
  void Add(Polyline polyline, bool closed, Point direction) {
    Load(polyline, closed);
    if (vertices_.size() == 1) return AddDot(pen_.path_to_pen.ApplyLinear(direction));
    if (closed) {
      // Each pass offsets the outline to one side of the direction of travel. Reversing the
      // vertices gives the other side with the opposite winding, so that the nonzero rule leaves
      // the inside open.
      AddClosedSide();
      std::reverse(vertices_.begin(), vertices_.end());
      AddClosedSide();
    } else {
      AddOpen();
    }
  }

 private:
  void Load(Polyline polyline, bool closed) {
    // Joins and caps divide by the length of a side, so sides of practically no length must go
    // before AGG sees them.
    const auto coincide = [&](Point a, Point b) {
      return (a - b).Length() <= pen_.tolerance * 1e-6;
    };
    vertices_.clear();
    for (const PolylineVertex& vertex : polyline) {
      const Point point = pen_.path_to_pen.Apply(vertex.point);
      if (vertices_.empty() || !coincide(point, vertices_.back().point)) {
        vertices_.push_back({point, vertex.inside_curve});
      }
    }
    if (closed && vertices_.size() > 1 && coincide(vertices_[0].point, vertices_.back().point)) {
      vertices_.pop_back();
    }
  }

  // A subpath without length shows only as round caps; a dash without length as any caps.
  void AddDot(Point direction) {
    if (style_.cap == LineCap::kButt) return;
    if (direction == Point{}) {
      if (style_.cap != LineCap::kRound) return;
      direction = {1, 0};
    }
    const Point center = vertices_[0].point;
    const Point along = direction * (pen_.width / direction.Length());
    // Each cap faces away from its second point, so the two together make a full disc or square
    // around the centre.
    AddCap(center, center + along);
    AddCap(center, center - along);
    Emit();
  }

  void AddOpen() {
    // Each pass caps the front end and joins one side; the second sees the vertices reversed, and
    // its own reversal restores their order.
    for (int side = 0; side < 2; ++side) {
      AddCap(vertices_[0].point, vertices_[1].point);
      for (size_t i = 1; i + 1 < vertices_.size(); ++i) AddJoin(i - 1, i, i + 1);
      std::reverse(vertices_.begin(), vertices_.end());
    }
    Emit();
  }

  void AddClosedSide() {
    const size_t count = vertices_.size();
    for (size_t i = 0; i < count; ++i) AddJoin((i + count - 1) % count, i, (i + 1) % count);
    Emit();
  }

  void AddCap(Point end, Point inner) {
    geometry_.calc_cap(corner_, {end.x, end.y}, {inner.x, inner.y}, (inner - end).Length());
  }

  void AddJoin(size_t before, size_t at, size_t after) {
    constexpr agg::line_join_e kJoins[] = {agg::miter_join_revert, agg::round_join,
                                           agg::bevel_join};
    const LineJoin join = vertices_[at].inside_curve ? LineJoin::kRound : style_.join;
    const Point a = vertices_[before].point, b = vertices_[at].point, c = vertices_[after].point;
    // miter_join_revert turns into a bevel beyond the miter limit; a join value outside the table
    // counts as a miter.
    geometry_.line_join(kJoins[join <= LineJoin::kBevel ? static_cast<int>(join) : 0]);
    geometry_.calc_join(corner_, {a.x, a.y}, {b.x, b.y}, {c.x, c.y}, (b - a).Length(),
                        (c - b).Length());
  }

  void Emit() {
    sink_(polygon_, true);
    polygon_.clear();
  }

  const StrokeStyle& style_;
  const Pen& pen_;
  PolylineSink sink_;
  agg::math_stroke<Corner> geometry_;
  Vector<PolylineVertex> vertices_;
  Vector<PolylineVertex> polygon_;
  // Points into this very object, so a copied Outliner would write into the other's polygon.
  Corner corner_{&polygon_};
};

// Beyond this the stroke geometry overflows.
constexpr double kLargestCoordinate = 1e60;

}  // namespace

double StrokeReach(const StrokeStyle& style, double width) {
  const double join =
      style.join == LineJoin::kRound || style.join == LineJoin::kBevel ? 1 : style.miter_limit;
  // The corner of a projecting cap lies half a width along and half a width across, hence the
  // square root of 2. For a width of 2 and a miter limit of 10 the reach is 10.
  return width / 2 * std::max(std::numbers::sqrt2, join);
}

double StrokeReach(const StrokeStyle& style, double width, const Path& path) {
  const double limit = std::max(style.miter_limit, 1.0);
  if (style.join != LineJoin::kMiter) return StrokeReach(style, width);
  // A miter where the path turns by t reaches 1 / cos(t / 2) half widths out, and is cut off at the
  // limit. A curve is flattened into sides that turn, each, by no more than its control polygon
  // does in all, and its first and last sides by as much more against its ends' tangents.
  double sharpest = 1;
  const auto miter = [&](double turn) {
    // A right angle gives a half cosine of about 0.707 and so a reach of 1.414 half widths, if the
    // limit allows it; a full reversal brings the cosine practically to zero and takes the limit.
    const double half_cosine = std::cos(std::min(turn, std::numbers::pi) / 2);
    sharpest = std::max(sharpest, half_cosine * limit > 1 ? 1 / half_cosine : limit);
  };
  const auto turn = [](Point in, Point out) {
    const double cosine = (in.x * out.x + in.y * out.y) / (in.Length() * out.Length());
    return std::acos(std::clamp(cosine, -1.0, 1.0));
  };
  Point at, start;
  // The directions of the subpath's first and last sides, and how far their flattening may stray.
  std::optional<Point> first, last;
  double first_slack = 0, last_slack = 0;
  const auto piece = [&](std::span<const Point> legs, double bend, Point to) {
    if (last) miter(turn(*last, legs.front()) + last_slack + bend);
    if (!first) std::tie(first, first_slack) = std::pair(legs.front(), bend);
    std::tie(last, last_slack) = std::pair(legs.back(), bend);
    at = to;
  };
  std::array<Point, 3> curve;
  size_t curve_points = 0;
  for (const Path::Node& node : path.nodes()) {
    switch (node.kind) {
      case PointKind::kMove:
        at = start = node.point;
        first = last = std::nullopt;
        break;
      case PointKind::kLine:
        if (node.point != at) piece(std::array{node.point - at}, 0, node.point);
        break;
      case PointKind::kClose:
        if (start != at) piece(std::array{start - at}, 0, start);
        if (first && last) miter(turn(*last, *first) + last_slack + first_slack);
        first = last = std::nullopt;
        break;
      case PointKind::kCurve: {
        curve[curve_points++] = node.point;
        if (curve_points < curve.size()) break;
        curve_points = 0;
        Vector<Point> legs;
        Point from = at;
        for (const Point to : curve) {
          if (to != from) legs.push_back(to - from);
          from = to;
        }
        if (legs.empty()) break;
        double bend = 0;
        for (size_t i = 1; i < legs.size(); ++i) bend += turn(legs[i - 1], legs[i]);
        miter(bend);
        piece(legs, bend, curve.back());
        break;
      }
    }
  }
  return width / 2 * std::max(std::numbers::sqrt2, sharpest);
}

void StrokePath(const Path& path, const StrokeStyle& style, const Pen& pen, PolylineSink sink) {
  const std::optional<Matrix> pen_to_path = pen.path_to_pen.Inverse();
  const Rect bounds = pen.path_to_pen.MapRect(path.Bounds());
  const double extent =
      std::abs(bounds.x0) + std::abs(bounds.y0) + bounds.width() + bounds.height();
  // The negated comparisons also turn away values that are not a number.
  if (!pen_to_path || bounds.IsNothing() || !(pen.width > 0) || !(pen.tolerance > 0) ||
      !(extent + pen.width < kLargestCoordinate)) {
    return;
  }
  // Where the matrix stretches by at most 2, a pen tolerance of 0.1 becomes 0.05 in the path's
  // space.
  const double tolerance = pen.tolerance / pen.path_to_pen.MaxScale();
  Outliner outliner(style, pen, sink);
  const auto add = [&](Polyline polyline, bool closed, Point direction) {
    outliner.Add(polyline, closed, direction);
  };
  // A dash's centre line can lie outside the area while its edge reaches in, so the area grows by
  // the reach before it is mapped back.
  const Rect area = pen.area_of_interest.Inflate(StrokeReach(style, pen.width));
  Dasher dasher(style, pen_to_path->MapRect(area), tolerance);
  Flattener().Flatten(path, {}, tolerance,
                      [&](Polyline polyline, bool closed) { dasher.Dash(polyline, closed, add); });
}

}  // namespace zolf::vexel
