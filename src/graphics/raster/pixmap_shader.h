// Samples a pixmap under any matrix: reduced images, pattern tiles and drawn shadings.
#pragma once

#include "graphics/raster/shader.h"

namespace zolf::vexel {

// A pixmap that caches and shaders share.
struct SharedPixmap final : RefCounted, Pixmap {
  explicit SharedPixmap(Pixmap pixmap) : Pixmap(std::move(pixmap)) {}
};

struct Sampling {
  Matrix device_to_pixmap;
  bool interpolate = false;
  bool repeat = false;         // else the border goes on for ever; the bounds must begin at 0
  bool alpha_is_shape = true;  // else it is opacity
};

// The pixmap must not be empty.
ShaderPtr MakePixmapShader(Ref<const SharedPixmap> pixmap, const Sampling& sampling = {});

}  // namespace zolf::vexel
