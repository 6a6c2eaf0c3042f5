// Draws smooth shadings (ISO 32000-1, 8.7.4.5).
#pragma once

#include "graphics/raster/ink_mapper.h"
#include "graphics/raster/paint_site.h"
#include "graphics/raster/shader.h"

namespace zolf::vexel {

// The space from which the shading's mapper must map: its own, or the base if that is Indexed.
const Ref<const ColorSpace>& InterpolationSpace(const Shading& shading);

// Null when nothing will show.
ShaderPtr MakeShadingShader(const ShadingPaint& paint, const PaintSite& site, InkMapper& mapper);

}  // namespace zolf::vexel
