// The extent of what a page shows, beyond zolf/draw.h.
#pragma once

#include <optional>

#include "graphics/model/geometry.h"
#include "zolf/draw.h"

namespace zolf {

// PDPageGetBBox, widened by the rectangles of the annotations within the crop box.
void PDPageGetBBoxWithAnnots(PDPage page, KSFixedRect* box, KSBool include_hidden);

// PDPageGetBBox's box when it lies within `limit` (default user space); nothing as soon as what
// is measured reaches beyond it, so that the rest of the page is not measured. It caches nothing.
std::optional<KSFixedRect> PDPageGetBBoxWithin(PDPage page, const vexel::Rect& limit);

}  // namespace zolf
