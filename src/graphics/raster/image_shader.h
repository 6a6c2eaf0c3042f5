// Draws images: they are reduced to the device's resolution, then converted, then sampled.
#pragma once

#include "graphics/raster/ink_mapper.h"
#include "graphics/raster/paint_site.h"
#include "graphics/raster/shader.h"

namespace zolf::vexel {

// Gives the brush the image as its shader, and the image's mask. False when nothing will show.
bool LoadImage(const Image& image, const PaintSite& site, InkMapper& mapper, Brush& brush);

// Adds a stencil or an alpha image to the brush's masks. False when nothing will show.
bool LoadImageMask(const Image& mask, const PaintSite& site, Brush& brush);

}  // namespace zolf::vexel
