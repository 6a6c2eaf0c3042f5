// Where a page stands on its sheet: the crop box, turned by the page's rotation, fills the sheet.
#pragma once

#include "graphics/model/geometry.h"
#include "zolf/document.h"

namespace zolf::print {

struct PageGeometry {
  vexel::Rect crop;  // in the page's space
  int32_t rotation = 0;
  double width = 0, height = 0;  // of the sheet, in points
  vexel::Matrix page_to_sheet;   // the sheet's space has y up from its lower left corner
  // [1 0 0 -1 0 top]: the page's space with y running down from the top of the crop box.
  vexel::Matrix flip;
};

PageGeometry GeometryOf(PDPage page);

// The crop box in the page's space, with the user unit applied.
vexel::Rect ScaledCropBox(PDPage page);

}  // namespace zolf::print
