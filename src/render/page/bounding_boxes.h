// The extent of what a page shows, beyond zolf/draw.h.
#pragma once

#include "zolf/draw.h"

namespace zolf {

// PDPageGetBBox, widened by the rectangles of the annotations within the crop box.
void PDPageGetBBoxWithAnnots(PDPage page, KSFixedRect* box, KSBool include_hidden);

}  // namespace zolf
