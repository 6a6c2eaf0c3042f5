// Matrices from a page's user space to the page as it is shown, cropped and rotated.
#ifndef ZOLF_PAGE_MATRIX_H_
#define ZOLF_PAGE_MATRIX_H_

#include "zolf/page.h"

ZOLF_BEGIN_DECLS

// The origin is the lower left corner, and y grows upwards.
ZOLF_API void PDPageGetDefaultMatrix(PDPage page, KSFixedMatrix* matrix);
// The origin is the upper left corner, and y grows downwards.
ZOLF_API void PDPageGetFlippedMatrix(PDPage page, KSFixedMatrix* matrix);

ZOLF_END_DECLS

#endif  // ZOLF_PAGE_MATRIX_H_
