// Whether painting a path reaches a small box of device pixels: how editors find what lies under a
// pointer or inside a selection, with the same coverage that drawing gives.
#pragma once

#include "graphics/model/path.h"

namespace zolf::vexel {

// The fill of `path`, mapped by `to_device`, by the rule. A path of no area reaches nothing.
bool InFill(const Path& path, const Matrix& to_device, FillRule rule, const IntRect& box);
inline bool InEOFill(const Path& path, const Matrix& to_device, const IntRect& box) {
  return InFill(path, to_device, FillRule::kEvenOdd, box);
}
// The stroke, with its width, caps, joins, miter limit and dashes in the path's space.
bool InStroke(const Path& path, const StrokeStyle& style, const Matrix& to_device,
              const IntRect& box);

}  // namespace zolf::vexel
