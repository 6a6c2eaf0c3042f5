// The area that a path element paints, in the space outside the element.
#pragma once

#include <optional>

#include "graphics/area/area_path.h"
#include "zolf/content_path.h"

namespace zolf::redaction {

// Its fill, its stroke's outline or both, through the element's matrix; nothing for an element
// without segments. A clipping path that paints nothing gives its fill. Raises
// kErrNumberOutOfRange for coordinates the area cannot hold.
std::optional<vexel::AreaPath> PathElementArea(PDEPath path);

// The area enclosed, by its polygons.
double Area(const vexel::AreaPath& area);
// A cheap test before the polygon work: whether the bounds of two areas overlap.
bool BoundsMeet(const vexel::AreaPath& a, const vexel::AreaPath& b);

// The segment data of a path element: operator words each followed by their 16.16 operands.
Vector<int32_t> PathData(PDEPath path);
// The words that follow an operator of segment data.
size_t OperandWords(int32_t op);
// The words of each subpath: one begins at every move and every rectangle.
Vector<std::span<const int32_t>> Subpaths(std::span<const int32_t> data);
// The same data as a path in the element's own space.
vexel::Path SegmentPath(std::span<const int32_t> data);

}  // namespace zolf::redaction
