/*
 * Turns paths into filled areas or open sets of lines and combines them. Coordinates are checked
 * as a path comes in, and the path is flattened to grid polygons when an operation first asks for
 * them, then kept. A boolean runs on those polygons and passes both operands' polygons on as
 * sources, from which curves in the result are rebuilt. Open paths bypass the polygon engine: they
 * are cut piece by piece against the other operand's polygons. Operations leave their operands'
 * paths as they were and return a new value.
 */
#include "graphics/area/area_path.h"

#include <cmath>
#include <new>

#include "graphics/area/area_polygons.h"
#include "graphics/outline/flatten.h"
#include "graphics/outline/stroker.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

void CheckCoordinate(double value) {
  Require(std::isfinite(value) && std::fabs(value) <= kAreaCoordinateLimit, kErrNumberOutOfRange);
}

// Control points are checked as well as ends, because flattening does arithmetic on them before
// any result reaches ToGrid.
void CheckPath(const Path& path) {
  for (const auto& node : path.nodes()) {
    CheckCoordinate(node.point.x);
    CheckCoordinate(node.point.y);
  }
}

// The two spans run in step: kind i owns coordinates 2i and 2i + 1, so a move and a line take two
// kinds and four floats. A failed check raises before the path is returned, so no caller gets a
// partly built one.
Path PathFromPoints(std::span<const float> coordinates, std::span<const PointKind> kinds) {
  Require(coordinates.size() == 2 * kinds.size());
  Path path;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const auto at = [&](size_t k) { return Point{coordinates[2 * k], coordinates[2 * k + 1]}; };
    CheckCoordinate(coordinates[2 * i]);
    CheckCoordinate(coordinates[2 * i + 1]);
    switch (kinds[i]) {
      case PointKind::kMove:
        path.MoveTo(at(i));
        break;
      case PointKind::kLine:
        path.LineTo(at(i));
        break;
      case PointKind::kCurve:
        // A curve is three kCurve entries in a row. For move, curve, curve, curve it starts at i =
        // 1, and i + 2 = 3 is still below 4; with one entry fewer it is refused before the missing
        // coordinates are read.
        Require(i + 2 < kinds.size() && kinds[i + 1] == PointKind::kCurve &&
                kinds[i + 2] == PointKind::kCurve);
        CheckCoordinate(coordinates[2 * i + 2]);
        CheckCoordinate(coordinates[2 * i + 3]);
        CheckCoordinate(coordinates[2 * i + 4]);
        CheckCoordinate(coordinates[2 * i + 5]);
        path.CurveTo(at(i), at(i + 1), at(i + 2));
        // The loop's own increment steps over the third point.
        i += 2;
        break;
      case PointKind::kClose:
        path.Close();
        break;
      default:
        Raise(kErrBadParameter);
    }
  }
  return path;
}

ClipperLib::PolyFillType EngineRule(FillRule rule) {
  return rule == FillRule::kEvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

std::shared_ptr<AreaPolygons> NewPolygons() {
  return std::allocate_shared<AreaPolygons>(KSAllocator<AreaPolygons>());
}

// Every subpath of an area is closed, whether or not it says so (ISO 32000-1, 8.5.3.1). Curves
// are flattened here, so that their points can be traced back to them.
std::shared_ptr<AreaPolygons> Flatten(const Path& path, FillRule rule) {
  auto polygons = NewPolygons();
  polygons->rule = EngineRule(rule);
  ClipperLib::Path polygon;
  Point current{}, subpath_start{};
  const auto add = [&](Point p) {
    polygon.push_back({ToGrid(p.x), ToGrid(p.y)});
    current = p;
  };
  const auto finish = [&] {
    // Fewer than three points enclose nothing, so such a subpath is dropped. The clear is needed
    // even after the move, which leaves the vector in an unspecified state.
    if (polygon.size() > 2) polygons->paths.push_back(std::move(polygon));
    polygon.clear();
  };
  const auto nodes = path.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Point p = nodes[i].point;
    switch (nodes[i].kind) {
      case PointKind::kMove:
        finish();
        add(p);
        subpath_start = p;
        break;
      case PointKind::kLine:
        add(p);
        break;
      case PointKind::kClose:
        finish();
        // A curve may follow a close without a move. The polygon is empty then, and the curve case
        // adds this point first.
        current = subpath_start;
        break;
      case PointKind::kCurve: {
        if (polygon.empty()) add(current);
        const Point start = current;
        const Point c1 = p, c2 = nodes[i + 1].point, end = nodes[i + 2].point;
        i += 2;
        // Wang's formula bounds the error of equal steps by the curve's second differences.
        const Point bend1 = start - c1 * 2 + c2, bend2 = c1 - c2 * 2 + end;
        // A bend of 3 units gives sqrt(0.75 * 3 / 0.01) = 15 and so 16 steps. A straight curve
        // with evenly spaced points has no bend and takes one step, which adds just its end and
        // nothing to trace. The cap bounds the points made for huge curves.
        const double wanted =
            std::sqrt(0.75 * std::max(bend1.Length(), bend2.Length()) / kAreaFlatness);
        const int steps =
            wanted < limits::kCurveSegments ? static_cast<int>(wanted) + 1 : limits::kCurveSegments;
        const auto curve = static_cast<uint32_t>(polygons->curves.size());
        polygons->curves.push_back({start, c1, c2, end, steps});
        // The ends stay untraced, since neighbouring segments share them; the rebuilder recognises
        // them by their position instead.
        for (int step = 1; step < steps; ++step) {
          const double t = static_cast<double>(step) / steps, u = 1 - t;
          const Point q =
              start * (u * u * u) + c1 * (3 * t * u * u) + c2 * (3 * t * t * u) + end * (t * t * t);
          add(q);
          // The key is the rounded vertex and not q, because the engine works in integers and the
          // later lookup needs an exact match. If two curves pass through one grid point, the
          // later entry replaces the earlier.
          polygons->traced[{polygon.back().X, polygon.back().Y}] = {curve, step};
        }
        add(end);
        break;
      }
    }
  }
  // The last subpath has no move after it to end it.
  finish();
  polygons->ComputeBounds();
  return polygons;
}

}  // namespace

AreaPath AreaPath::New(std::span<const float> coordinates, std::span<const PointKind> kinds,
                       FillRule rule) {
  return AreaPath(PathFromPoints(coordinates, kinds), rule, false);
}

AreaPath AreaPath::NewOpen(std::span<const float> coordinates, std::span<const PointKind> kinds) {
  return AreaPath(PathFromPoints(coordinates, kinds), FillRule::kNonZero, true);
}

AreaPath AreaPath::FromPath(const Path& path, FillRule rule) {
  CheckPath(path);
  return AreaPath(path, rule, false);
}

AreaPath AreaPath::FromRect(const Rect& rect) {
  Path path;
  path.MoveTo({rect.x0, rect.y0});
  path.LineTo({rect.x1, rect.y0});
  path.LineTo({rect.x1, rect.y1});
  path.LineTo({rect.x0, rect.y1});
  path.Close();
  return FromPath(path, FillRule::kNonZero);
}

AreaPath AreaPath::FromPolygons(std::shared_ptr<const AreaPolygons> polygons,
                                std::span<const AreaPolygons* const> sources) {
  // The curves are rebuilt before the polygons are moved away. Nonzero is also the default rule of
  // AreaPolygons, so the path and its kept polygons agree on how they fill.
  AreaPath area(RebuildCurves(polygons->paths, sources), FillRule::kNonZero, false);
  area.polygons_ = std::move(polygons);
  return area;
}

const AreaPolygons& AreaPath::Polygons() const {
  // The kept polygons cannot go stale, because no operation changes the path or rule of an
  // existing value.
  if (!polygons_) polygons_ = Flatten(path_, rule_);
  return *polygons_;
}

AreaPathData AreaPath::GetPathData() const {
  AreaPathData data;
  const auto nodes = path_.nodes();
  data.coordinates.reserve(2 * nodes.size());
  data.kinds.reserve(nodes.size());
  for (const auto& node : nodes) {
    // Nodes hold doubles, so narrowing them to float may round.
    data.coordinates.push_back(static_cast<float>(node.point.x));
    data.coordinates.push_back(static_cast<float>(node.point.y));
    data.kinds.push_back(node.kind);
  }
  return data;
}

Rect AreaPath::GetBoundingBox(const Rect& if_empty) const {
  return path_.empty() ? if_empty : path_.Bounds();
}

// The polygons are not carried over, so the result is flattened afresh at its new size; scaling
// the old ones by 10 would turn an error of 0.01 unit into 0.1. The check follows the mapping
// because a matrix can push valid coordinates past the limit.
AreaPath AreaPath::Transform(const Matrix& matrix) const {
  Path mapped;
  mapped.Append(path_, matrix);
  CheckPath(mapped);
  return AreaPath(std::move(mapped), rule_, open_);
}

namespace {

std::shared_ptr<const AreaPolygons> Boolean(ClipperLib::ClipType type, const AreaPolygons& subject,
                                            const AreaPolygons& clip) {
  auto result = NewPolygons();
  // The operands' fill rules are applied inside the engine; the result keeps the default nonzero
  // rule whatever they were.
  result->paths = RunBoolean(type, subject, clip);
  result->ComputeBounds();
  return result;
}

}  // namespace

AreaPath AreaPath::Union(const AreaPath& other) const {
  Require(!open_ && !other.open_);
  // These pointers are borrowed from the operands, which outlive the call. Later calls of
  // Polygons() return the same objects, so the traces belong to the very polygons the engine works
  // on.
  const AreaPolygons* sources[] = {&Polygons(), &other.Polygons()};
  return FromPolygons(Boolean(ClipperLib::ctUnion, Polygons(), other.Polygons()), sources);
}

AreaPath AreaPath::Intersect(const AreaPath& other) const {
  Require(!other.open_);
  // The last argument chooses the side to keep: true for the pieces inside `other`, false in
  // Subtract for those outside.
  if (open_) return AreaPath(CutOpenPath(path_, other.Polygons(), true), rule_, true);
  const AreaPolygons* sources[] = {&Polygons(), &other.Polygons()};
  return FromPolygons(Boolean(ClipperLib::ctIntersection, Polygons(), other.Polygons()), sources);
}

AreaPath AreaPath::Subtract(const AreaPath& other) const {
  Require(!other.open_);
  if (open_) return AreaPath(CutOpenPath(path_, other.Polygons(), false), rule_, true);
  const AreaPolygons* sources[] = {&Polygons(), &other.Polygons()};
  return FromPolygons(Boolean(ClipperLib::ctDifference, Polygons(), other.Polygons()), sources);
}

AreaPath AreaPath::Stroke(const StrokeStyle& style) const {
  // Works from the path itself and not from Polygons(), so an open path can be stroked too.
  auto polygons = NewPolygons();
  Pen pen;
  pen.width = style.width;
  pen.tolerance = kAreaFlatness;
  StrokePath(path_, style, pen, [&](Polyline polyline, bool) {
    ClipperLib::Path polygon;
    polygon.reserve(polyline.size());
    for (const auto& vertex : polyline) {
      polygon.push_back({ToGrid(vertex.point.x), ToGrid(vertex.point.y)});
    }
    polygons->paths.push_back(std::move(polygon));
  });
  polygons->ComputeBounds();
  // The stroker's polygons overlap one another; one union makes them an area of simple polygons.
  const AreaPolygons none;
  // No sources are passed, so the outline of a stroke consists of lines only.
  return FromPolygons(Boolean(ClipperLib::ctUnion, *polygons, none));
}

AreaPath AreaPath::Optimize() const {
  if (open_) return *this;
  const AreaPolygons& polygons = Polygons();
  auto result = NewPolygons();
  try {
    // Simplifying resolves self-crossings under the area's own rule, after which nonzero fills the
    // result. Cleaning then drops vertices that nearly coincide or lie nearly on a line with their
    // neighbours.
    ClipperLib::SimplifyPolygons(polygons.paths, result->paths, polygons.rule);
    ClipperLib::CleanPolygons(result->paths);
  } catch (const std::bad_alloc&) {
    // This handler must come before the catch-all, which would report exhausted memory as a range
    // error.
    Raise(kErrNoMemory);
  } catch (...) {
    Raise(kErrNumberOutOfRange);
  }
  result->ComputeBounds();
  const AreaPolygons* sources[] = {&polygons};
  return FromPolygons(std::move(result), sources);
}

namespace {

// Whether the area is one rectangle along the axes, as a region made from an upright box is: how a
// box lies in it then follows from its bounds.
bool IsUprightRect(const AreaPolygons& area) {
  if (area.paths.size() != 1 || area.paths.front().size() != 4) return false;
  // Under these two rules the direction of the outline does not matter: a single turn counts as 1
  // or -1, and both fill.
  if (area.rule != ClipperLib::pftNonZero && area.rule != ClipperLib::pftEvenOdd) return false;
  const ClipperLib::Path& p = area.paths.front();
  // The outline may set out along x or along y. The corners (0,0), (4,0), (4,2), (0,2) pass the
  // first test; the same rectangle begun at (4,0) passes the second.
  const bool across_first =
      p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
  const bool up_first =
      p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
  return (across_first || up_first) && area.x0 < area.x1 && area.y0 < area.y1;
}

}  // namespace

std::optional<Rect> AreaPath::UprightRect() const {
  if (open_) return std::nullopt;
  const AreaPolygons& area = Polygons();
  if (!IsUprightRect(area)) return std::nullopt;
  return Rect{FromGrid(area.x0), FromGrid(area.y0), FromGrid(area.x1), FromGrid(area.y1)};
}

AreaOverlap AreaPath::InPath(const IntRect& box) const {
  if (open_ || box.IsEmpty()) return AreaOverlap::kApart;
  const AreaPolygons& area = Polygons();
  AreaPolygons rect;
  const int64_t x0 = ToGrid(box.x0), y0 = ToGrid(box.y0), x1 = ToGrid(box.x1), y1 = ToGrid(box.y1);
  // A box from 0 to 10 beside an area that starts at x = 10 has x1 equal to area.x0 and ends here
  // as apart.
  if (area.IsEmpty() || x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1) {
    return AreaOverlap::kApart;
  }
  // The bounds meet, so the two rectangles share an area.
  if (IsUprightRect(area)) {
    const bool inside = x0 >= area.x0 && x1 <= area.x1 && y0 >= area.y0 && y1 <= area.y1;
    return inside ? AreaOverlap::kInside : AreaOverlap::kPartly;
  }
  rect.paths.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  rect.ComputeBounds();
  // If nothing of the box is left over, the area covers it. The second boolean is still needed
  // after that, since overlapping bounds prove no contact: the box may sit in a hole or in the
  // notch of an L.
  if (RunBoolean(ClipperLib::ctDifference, rect, area).empty()) return AreaOverlap::kInside;
  if (RunBoolean(ClipperLib::ctIntersection, rect, area).empty()) return AreaOverlap::kApart;
  return AreaOverlap::kPartly;
}

}  // namespace zolf::vexel
