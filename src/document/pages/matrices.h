// As zolf/page_matrix.h, for the box that PDPageGetVisibleBox gives in place of the crop box.
#pragma once

#include <cstdint>

#include "zolf/page_matrix.h"

namespace zolf {

void PDPageGetVisibleBoxMatrix(PDPage page, int32_t area, KSFixedMatrix* matrix);
void PDPageGetVisibleBoxFlippedMatrix(PDPage page, int32_t area, KSFixedMatrix* matrix);
// Turns counter-clockwise by the page's rotation. Any but a right angle leaves `matrix` as it is.
void PDPageGetRotationMatrix(PDPage page, KSFixedMatrix* matrix);

}  // namespace zolf
