// The blend functions (ISO 32000-1, 11.3.5).
#pragma once

#include "graphics/model/graphic.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

// B(backdrop, source) for `count` pixels. The source's pixels are `source_step` bytes apart.
void BlendRow(BlendMode mode, const PixelFormat& format, const uint8_t* backdrop,
              const uint8_t* source, int source_step, int count, uint8_t* result);

}  // namespace zolf::vexel
