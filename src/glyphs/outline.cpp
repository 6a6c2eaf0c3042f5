/*
 * Measures outlines and fits them to a given advance in place, changing only x.
 */
#include "glyphs/outline.h"

#include <algorithm>

namespace zolf {

KSFloatRect GlyphOutline::Bounds() const {
  if (points.empty()) return {};
  // Starting from a point, not from zeros, keeps the origin out of the box.
  KSFloatRect box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const KSFloatPoint& point : points) {
    box.left = std::min(box.left, point.x);
    box.bottom = std::min(box.bottom, point.y);
    box.right = std::max(box.right, point.x);
    box.top = std::max(box.top, point.y);
  }
  return box;
}

void GlyphOutline::ScaleToAdvance(float width) {
  // A zero advance has no ratio; the points then stay as they are.
  if (advance > 0) {
    const float scale = width / advance;
    for (KSFloatPoint& point : points) point.x *= scale;
  }
  advance = width;
}

void GlyphOutline::CenterInAdvance(float width) {
  const float shift = (width - advance) / 2;
  for (KSFloatPoint& point : points) point.x += shift;
  advance = width;
}

}  // namespace zolf
