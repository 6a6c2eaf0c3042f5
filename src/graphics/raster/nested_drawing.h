// How patterns, soft masks and Type 3 glyphs have their content drawn.
#pragma once

#include "graphics/model/group.h"
#include "graphics/raster/layer.h"

namespace zolf::vexel {

struct NestedDrawing {
  const Ref<const Group>& content;
  Matrix to_layer;
  Rect clip = Rect::Everything();  // in the content's space
  bool is_stencil = false;         // only the alpha is wanted, so paints are passed over
};

using NestedDrawer = FunctionRef<void(const NestedDrawing& drawing, Layer& layer)>;

// The format of a layer of which only the alpha is wanted.
inline PixelFormat StencilFormat() { return {ColorSpace::DeviceGray(), {}}; }

}  // namespace zolf::vexel
