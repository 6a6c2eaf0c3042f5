// The places of a page's tagged content, for finding the structure element nearest a point.
#pragma once

#include "structure/point_set.h"

namespace zolf {

Vector<StructElementPoint> CollectPagePoints(PDPage page);

}  // namespace zolf
