// Where a paint is about to be used: what the makers of shaders need to know.
#pragma once

#include "graphics/ports/raster_port.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

struct PaintSite {
  Matrix to_device;  // from the paint's own space
  IntRect area;      // the pixels that will be asked for; not empty
  const PixelFormat& format;
  const RasterOptions& options;
  MemoryBudget& budget;

  void Poll() const {
    if (options.poll) options.poll();
  }
};

}  // namespace zolf::vexel
