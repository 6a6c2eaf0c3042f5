// Gives a finished transparency group as a source for its parent (ISO 32000-1, 11.4.8).
#pragma once

#include "graphics/raster/ink_mapper.h"
#include "graphics/raster/shader.h"

namespace zolf::vexel {

// The group must outlive the shader. Spots that the parent lacks are simulated.
ShaderPtr MakeGroupShader(const Layer& group, const PixelFormat& parent, Intent intent,
                          bool black_point_compensation);

}  // namespace zolf::vexel
