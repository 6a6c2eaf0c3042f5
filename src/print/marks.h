// The rectangles that printer marks are drawn around: the trim box and how far the bleed box
// reaches beyond it, in mark coordinates, which run down from the top of the media box.
#pragma once

#include "graphics/model/geometry.h"
#include "graphics/model/value.h"
#include "zolf/document.h"

namespace zolf::print {

// Puts "PageMarkOffsetRect", "PageLabel", and "PageRect" with "BleedOffsetRect" into a page
// dictionary. 0: the crop box is not inside the media box (nothing is put), or a full run; 1:
// the page has no bleed or trim of its own, zero bleed offsets and no "PageRect" were put.
int32_t MarkRects(vexel::ValueDict& page_dict, PDPage page, bool keep_bleed, bool ignore_rotation);

// Puts into a sheet's "BleedOffsetRect" how far the page's bleed box reaches beyond its trim
// box, 0 unless the page names both; a tiled sheet keeps its own. The offsets are the sheet's,
// where `page_to_sheet` (from the page's space, in its own units) places the page: its left
// offset is the one left of the trim on the sheet, whichever way the page turns.
void SetBleedOffsets(vexel::ValueDict& page_dict, bool tiled, PDPage page,
                     const vexel::Matrix& page_to_sheet);

}  // namespace zolf::print
