// Areas of paths and the booleans between them: what redaction removes and what transparency
// flattening cuts. Areas are computed as polygons on a grid of 1/65536 unit, so coordinates in
// 16.16 fixed point stay exact, and curves are flattened to within kAreaFlatness first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "graphics/model/geometry.h"
#include "graphics/model/path.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// Grid cells per unit.
inline constexpr double kAreaGrid = 65536;
// The largest coordinate, in units, that an area takes (2^46, so that the grid stays within the
// polygon engine's 2^62). Anything beyond it raises kErrNumberOutOfRange.
inline constexpr double kAreaCoordinateLimit = 70368744177664.0;
// How far a flattened curve may stray from its path, in units.
inline constexpr double kAreaFlatness = 0.01;

// How a box and an area meet (the values are part of the contract).
enum class AreaOverlap : int { kApart = 0, kInside = 1, kPartly = 2 };

// The points of a path: x then y for each point, and each point's kind (three per curve).
struct AreaPathData {
  Vector<float> coordinates;
  Vector<PointKind> kinds;
  size_t size() const { return kinds.size(); }
};

// What the polygon engine works on; defined with the operations.
struct AreaPolygons;

// A path together with the rule that makes it an area, or an open path: a set of lines and
// curves that Subtract and Intersect cut rather than fill. Values are cheap to copy and immutable;
// every operation returns a new path. An operation raises kErrNumberOutOfRange for a coordinate
// beyond kAreaCoordinateLimit or not finite, and kErrNoMemory when memory runs out.
class AreaPath {
 public:
  // The empty area.
  AreaPath() = default;

  // A path from its points: `coordinates` holds x and y for each of `kinds`, a curve takes three
  // points (two control points, then its end) and a close's point is its subpath's start. Raises
  // kErrBadParameter when the counts differ or a curve is cut short.
  static AreaPath New(std::span<const float> coordinates, std::span<const PointKind> kinds,
                      FillRule rule);
  // The same as an open path.
  static AreaPath NewOpen(std::span<const float> coordinates, std::span<const PointKind> kinds);
  // From a path built in place.
  static AreaPath FromPath(const Path& path, FillRule rule);
  static AreaPath FromRect(const Rect& rect);

  bool open() const { return open_; }
  FillRule fill_rule() const { return rule_; }
  // Without points (an area without points is empty; one with points may still enclose nothing).
  bool empty() const { return path_.empty(); }
  // Lends the points.
  const Path& path() const { return path_; }

  // The points as coordinates and kinds. Areas that come from a boolean are polygons: a move,
  // lines, and a close at every subpath's end; outer outlines and holes run opposite ways, so
  // they fill alike under either rule.
  AreaPathData GetPathData() const;
  // The bounds of all points, control points included; `if_empty` for a path without points.
  Rect GetBoundingBox(const Rect& if_empty = Rect::Nothing()) const;

  // The path mapped by `matrix`: curves stay curves, and an open path stays open.
  AreaPath Transform(const Matrix& matrix) const;
  // The union of both areas (neither may be open: kErrBadParameter).
  AreaPath Union(const AreaPath& other) const;
  // The common area; for an open path, the pieces of its lines and curves that lie in `other`.
  AreaPath Intersect(const AreaPath& other) const;
  // This area less `other`; for an open path, the pieces that lie outside it, curves cut as
  // curves. `other` may not be open (kErrBadParameter).
  AreaPath Subtract(const AreaPath& other) const;
  // The area that stroking this path paints (dashes included), filled by the nonzero rule.
  AreaPath Stroke(const StrokeStyle& style) const;
  // The same area as clean, simple polygons without needless points.
  AreaPath Optimize() const;
  // Whether `box` meets the area: apart (also when they share only an edge), wholly inside, or
  // partly. An open path encloses nothing.
  AreaOverlap InPath(const IntRect& box) const;
  // The rectangle that the area is, on the grid that booleans work on, when it is one rectangle
  // along the axes; nothing otherwise.
  std::optional<Rect> UprightRect() const;

 private:
  AreaPath(Path path, FillRule rule, bool open)
      : path_(std::move(path)), rule_(rule), open_(open) {}
  const AreaPolygons& Polygons() const;
  static AreaPath FromPolygons(std::shared_ptr<const AreaPolygons> polygons,
                               std::span<const AreaPolygons* const> sources = {});

  Path path_;
  FillRule rule_ = FillRule::kNonZero;
  bool open_ = false;
  // The polygons of the area, made on first use.
  mutable std::shared_ptr<const AreaPolygons> polygons_;
};

}  // namespace zolf::vexel
