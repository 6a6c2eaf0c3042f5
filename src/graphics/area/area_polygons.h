// The polygons of an area in the polygon engine's integers, and the geometry done on them.
#pragma once

#include <polyclipping/clipper.hpp>

#include "graphics/area/area_path.h"

namespace zolf::vexel {

// A curve of the path that an area was flattened from; its inner flattened points are traced.
struct CurveTrace {
  Point p0, c1, c2, p3;
  int steps;
};

struct TracedPoint {
  uint32_t curve;
  int step;  // of the curve's steps
};

struct GridPointHash {
  size_t operator()(const std::pair<int64_t, int64_t>& p) const {
    return std::hash<int64_t>()(p.first * 0x9E3779B97F4A7C15ll ^ p.second);
  }
};

struct AreaPolygons {
  ClipperLib::Paths paths;
  // Where the vertices made by flattening curves came from, so that booleans give curves back.
  Vector<CurveTrace> curves;
  HashMap<std::pair<int64_t, int64_t>, TracedPoint, GridPointHash> traced;
  ClipperLib::PolyFillType rule = ClipperLib::pftNonZero;
  // Bounds of every point, in grid units; x0 > x1 when there are none.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;

  void ComputeBounds();
  bool IsEmpty() const { return x0 > x1; }
  // Whether a point in units lies in the area under its rule; a point on an edge counts as inside.
  bool Contains(Point p) const;
};

// The grid value of a coordinate; raises kErrNumberOutOfRange beyond the limit or when not finite.
int64_t ToGrid(double value);
inline double FromGrid(int64_t value) { return static_cast<double>(value) / kAreaGrid; }

// The polygons as a path, with every stretch that follows a traced curve of `sources` drawn as
// that curve's piece again.
Path RebuildCurves(const ClipperLib::Paths& paths, std::span<const AreaPolygons* const> sources);

// Runs one boolean, converting anything the engine throws into this library's errors.
ClipperLib::Paths RunBoolean(ClipperLib::ClipType type, const AreaPolygons& subject,
                             const AreaPolygons& clip);

// The pieces of an open path that lie outside (or inside) an area, curves cut as curves.
Path CutOpenPath(const Path& path, const AreaPolygons& area, bool keep_inside);

}  // namespace zolf::vexel
