// Shaders give the colour and opacity of a paint, a mask or a finished group, row by row.
#pragma once

#include <memory>

#include "graphics/raster/layer.h"

namespace zolf::vexel {

// Valid until the shader's next call.
struct ShadedRow {
  const uint8_t* color = nullptr;  // in the layer's format; null for a mask
  const uint8_t* alpha = nullptr;  // shape times opacity; null: 1
  const uint8_t* shape = nullptr;  // null: 1
};

// A shader is made for an area of the device and is asked only inside it. What it gives for a pixel
// must not depend on that area, so that bands add up to the whole picture.
class Shader : public KSAlloc {
 public:
  virtual ~Shader() = default;
  virtual ShadedRow Shade(int x, int y, int count) = 0;
};

using ShaderPtr = std::unique_ptr<Shader>;

// A paint, made ready for one layer.
struct Brush {
  Pixel color{};  // unless there is a shader
  ShaderPtr shader;
  Vector<ShaderPtr> masks;
  ChannelSet painted = kAllChannels;  // the others are overprinted
};

}  // namespace zolf::vexel
