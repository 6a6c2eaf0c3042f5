// Between a caller's raster and the layer that the renderer draws into.
#pragma once

#include "graphics/ports/raster_port.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

bool IsDrawable(const Raster& raster);

// The raster's own memory if a layer can use it as it is, else a copy in a layer's layout.
Pixmap LoadRaster(const Raster& raster, MemoryBudget& budget);
// Writes back what was drawn, if the layer is a copy.
void StoreRaster(const Layer& layer, const Raster& raster);

}  // namespace zolf::vexel
