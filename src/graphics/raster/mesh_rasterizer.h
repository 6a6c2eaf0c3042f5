// Draws the triangles and patches of a mesh shading.
#pragma once

#include "graphics/model/shading.h"
#include "graphics/raster/paint_site.h"

namespace zolf::vexel {

// Over the site's area, and not yet in the layer's colours: each pixel is the input of the
// shading's functions as a byte that spans its Decode pair, or else a colour of the shading's space
// (of its base, if it is Indexed) as bytes that span the components' ranges.
Pixmap RasterizeMesh(const Shading& shading, const PaintSite& site);

}  // namespace zolf::vexel
