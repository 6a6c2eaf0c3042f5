// Transparency flattening for print and for documents: the flattening settings that the
// parameter record and the raster/vector balance give, and a page drawn through the flattening
// port into a print port.
#pragma once

#include "graphics/flatten/flat_settings.h"
#include "render/page/content_drawing.h"
#include "zolf/print.h"

namespace zolf::vexel {
class PrintPort;
}

namespace zolf::print {

// Settings flags from the record's switches; the complexity level from `balance` (0 to 100):
// 0 rasterises the page, 100 (or 99.9) takes no limit.
Ref<vexel::FlatSettings> FlattenerMakeSettings(const FlattenerParams& params, float balance);

// The level and whether it applies, for a balance (exposed for its tests).
struct ComplexityLevel {
  bool use = false;
  uint16_t level = 0xFFFF;
};
ComplexityLevel ComplexityForBalance(float balance);

// True when the page (with its annotations' appearances) uses transparency.
bool PageNeedsFlattening(PDPage page);

// Draws the page into a flattening port (a tiled manager's when the record asks for tiles) and
// hands the opaque result to `target`. `visible` is the page's visible box in the page's space.
// Raises what the drawing raises.
void DrawPageFlattened(PDPage page, vexel::PrintPort& target, const PDPrintSettings& settings,
                       const DrawRequest& request, const vexel::Rect& visible);

}  // namespace zolf::print
