// Draws soft masks (ISO 32000-1, 11.5).
#pragma once

#include "graphics/raster/nested_drawing.h"
#include "graphics/raster/paint_site.h"
#include "graphics/raster/pixmap_shader.h"

namespace zolf::vexel {

// A mask is first drawn only where it is needed. When it is needed somewhere else too, it is likely
// to serve many more graphics, and is drawn for all of `limits`.
class SoftMaskShaders {
 public:
  ShaderPtr Make(const Ref<const SoftMask>& mask, const PaintSite& site, const IntRect& limits,
                 NestedDrawer draw);

 private:
  struct Entry {
    Ref<const SoftMask> mask;
    Matrix to_device;
    IntRect area;
    Ref<const SharedPixmap> values;
  };

  Vector<Entry> entries_;  // the oldest first
};

}  // namespace zolf::vexel
