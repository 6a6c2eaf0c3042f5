// The polygons of an area in the polygon engine's integers, and the geometry done on them.
#pragma once

#include <polyclipping/clipper.hpp>

#include "graphics/area/area_path.h"

namespace zolf::vexel {

struct AreaPolygons {
  ClipperLib::Paths paths;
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

// Runs one boolean, converting anything the engine throws into this library's errors.
ClipperLib::Paths RunBoolean(ClipperLib::ClipType type, const AreaPolygons& subject,
                             const AreaPolygons& clip);

// The pieces of an open path that lie outside (or inside) an area, curves cut as curves.
Path CutOpenPath(const Path& path, const AreaPolygons& area, bool keep_inside);

}  // namespace zolf::vexel
