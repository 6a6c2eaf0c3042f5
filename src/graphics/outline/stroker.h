// Turns strokes into polygons that are filled by the nonzero rule (ISO 32000-1, 8.4.3 and 8.5.3.2).
#pragma once

#include "graphics/outline/flatten.h"

namespace zolf::vexel {

// The pen need not be the style's own: a device may widen a line that is too thin for it.
struct Pen {
  double width = 1;
  Matrix path_to_pen;  // into the space in which the pen is round
  double tolerance = 0.1;
  // In the pen's space. Dashes that lie outside are not made, however many they would be.
  Rect area_of_interest = Rect::Everything();
};

// The polygons are in the pen's space. Dash lengths are always in the path's.
void StrokePath(const Path& path, const StrokeStyle& style, const Pen& pen, PolylineSink sink);

// How far a stroke can reach from its path.
double StrokeReach(const StrokeStyle& style, double width);
// The same for this path: no further than its sharpest miter join reaches.
double StrokeReach(const StrokeStyle& style, double width, const Path& path);

}  // namespace zolf::vexel
