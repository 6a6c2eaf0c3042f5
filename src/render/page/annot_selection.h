// Which of a page's annotations a drawing shows, and in what order (ISO 32000-1, 12.5).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "render/page/draw_options.h"

namespace zolf {

// Whether the drawing has anything to do with the page's annotations.
bool NeedsAnnotPass(PDPage page, const DrawOptions& options);
// The valid ones but for replies, by their handlers' layers and otherwise in the page's order.
Vector<CosDict> PDPageCollectAnnotsToDraw(PDPage page);
// The appearance that the drawing shows, or null.
CosStream AppearanceToDraw(CosDict annot, const DrawOptions& options, PDOCContext layers);

// False without a subtype, or if the subtype's handler objects.
bool PDAnnotHandlerAllowsDraw(CosDict annot);

}  // namespace zolf
