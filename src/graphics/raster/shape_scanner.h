// Gives shapes to the scanner, with the concessions that a grid of pixels needs: thin lines stay
// visible, adjusted strokes are sharp, and images fill whole pixels.
#pragma once

#include "graphics/model/shape.h"
#include "graphics/raster/scanner.h"

namespace zolf::vexel {

// Begins the scanner anew with the shape. Text goes in as outlines.
void ScanShape(const Shape& shape, const Matrix& to_device, const IntRect& area, bool smooth,
               Scanner& scanner);

// The matrix with which an image is drawn. One that is not turned grows to whole pixels, so that
// images that touch leave no seam.
Matrix FitImageToGrid(const Matrix& unit_to_device);

}  // namespace zolf::vexel
