#include "graphics/area/area_path.h"

#include <cmath>
#include <new>

#include "graphics/area/area_polygons.h"
#include "graphics/outline/flatten.h"
#include "graphics/outline/stroker.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

void CheckCoordinate(double value) {
  Require(std::isfinite(value) && std::fabs(value) <= kAreaCoordinateLimit, kErrNumberOutOfRange);
}

void CheckPath(const Path& path) {
  for (const auto& node : path.nodes()) {
    CheckCoordinate(node.point.x);
    CheckCoordinate(node.point.y);
  }
}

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
        Require(i + 2 < kinds.size() && kinds[i + 1] == PointKind::kCurve &&
                kinds[i + 2] == PointKind::kCurve);
        CheckCoordinate(coordinates[2 * i + 2]);
        CheckCoordinate(coordinates[2 * i + 3]);
        CheckCoordinate(coordinates[2 * i + 4]);
        CheckCoordinate(coordinates[2 * i + 5]);
        path.CurveTo(at(i), at(i + 1), at(i + 2));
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

// Every subpath of an area is closed, whether or not it says so (ISO 32000-1, 8.5.3.1).
std::shared_ptr<AreaPolygons> Flatten(const Path& path, FillRule rule) {
  auto polygons = NewPolygons();
  polygons->rule = EngineRule(rule);
  Flattener flattener;
  flattener.Flatten(path, {}, kAreaFlatness, [&](Polyline polyline, bool) {
    ClipperLib::Path polygon;
    polygon.reserve(polyline.size());
    for (const auto& vertex : polyline) {
      polygon.push_back({ToGrid(vertex.point.x), ToGrid(vertex.point.y)});
    }
    polygons->paths.push_back(std::move(polygon));
  });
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

AreaPath AreaPath::FromPolygons(std::shared_ptr<const AreaPolygons> polygons) {
  Path path;
  for (const auto& polygon : polygons->paths) {
    if (polygon.size() < 3) continue;
    path.MoveTo({FromGrid(polygon[0].X), FromGrid(polygon[0].Y)});
    for (size_t i = 1; i < polygon.size(); ++i) {
      path.LineTo({FromGrid(polygon[i].X), FromGrid(polygon[i].Y)});
    }
    path.Close();
  }
  AreaPath area(std::move(path), FillRule::kNonZero, false);
  area.polygons_ = std::move(polygons);
  return area;
}

const AreaPolygons& AreaPath::Polygons() const {
  if (!polygons_) polygons_ = Flatten(path_, rule_);
  return *polygons_;
}

AreaPathData AreaPath::GetPathData() const {
  AreaPathData data;
  const auto nodes = path_.nodes();
  data.coordinates.reserve(2 * nodes.size());
  data.kinds.reserve(nodes.size());
  for (const auto& node : nodes) {
    data.coordinates.push_back(static_cast<float>(node.point.x));
    data.coordinates.push_back(static_cast<float>(node.point.y));
    data.kinds.push_back(node.kind);
  }
  return data;
}

Rect AreaPath::GetBoundingBox(const Rect& if_empty) const {
  return path_.empty() ? if_empty : path_.Bounds();
}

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
  result->paths = RunBoolean(type, subject, clip);
  result->ComputeBounds();
  return result;
}

}  // namespace

AreaPath AreaPath::Union(const AreaPath& other) const {
  Require(!open_ && !other.open_);
  return FromPolygons(Boolean(ClipperLib::ctUnion, Polygons(), other.Polygons()));
}

AreaPath AreaPath::Intersect(const AreaPath& other) const {
  Require(!other.open_);
  if (open_) return AreaPath(CutOpenPath(path_, other.Polygons(), true), rule_, true);
  return FromPolygons(Boolean(ClipperLib::ctIntersection, Polygons(), other.Polygons()));
}

AreaPath AreaPath::Subtract(const AreaPath& other) const {
  Require(!other.open_);
  if (open_) return AreaPath(CutOpenPath(path_, other.Polygons(), false), rule_, true);
  return FromPolygons(Boolean(ClipperLib::ctDifference, Polygons(), other.Polygons()));
}

AreaPath AreaPath::Stroke(const StrokeStyle& style) const {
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
  return FromPolygons(Boolean(ClipperLib::ctUnion, *polygons, none));
}

AreaPath AreaPath::Optimize() const {
  if (open_) return *this;
  const AreaPolygons& polygons = Polygons();
  auto result = NewPolygons();
  try {
    ClipperLib::SimplifyPolygons(polygons.paths, result->paths, polygons.rule);
    ClipperLib::CleanPolygons(result->paths);
  } catch (const std::bad_alloc&) {
    Raise(kErrNoMemory);
  } catch (...) {
    Raise(kErrNumberOutOfRange);
  }
  result->ComputeBounds();
  return FromPolygons(std::move(result));
}

AreaOverlap AreaPath::InPath(const IntRect& box) const {
  if (open_ || box.IsEmpty()) return AreaOverlap::kApart;
  const AreaPolygons& area = Polygons();
  AreaPolygons rect;
  const int64_t x0 = ToGrid(box.x0), y0 = ToGrid(box.y0), x1 = ToGrid(box.x1), y1 = ToGrid(box.y1);
  if (area.IsEmpty() || x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1) {
    return AreaOverlap::kApart;
  }
  rect.paths.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  rect.ComputeBounds();
  if (RunBoolean(ClipperLib::ctDifference, rect, area).empty()) return AreaOverlap::kInside;
  if (RunBoolean(ClipperLib::ctIntersection, rect, area).empty()) return AreaOverlap::kApart;
  return AreaOverlap::kPartly;
}

}  // namespace zolf::vexel
