// Draws tiling patterns (ISO 32000-1, 8.7.3).
#pragma once

#include "graphics/raster/nested_drawing.h"
#include "graphics/raster/paint_site.h"
#include "graphics/raster/pixmap_shader.h"

namespace zolf::vexel {

// A small pattern's period is drawn once for each matrix and kept as a tile. A large one is drawn
// where it shows, which is sharper and spares the memory.
class PatternShaders {
 public:
  // For an uncoloured pattern the shader is a mask. Null when nothing will show.
  ShaderPtr Make(const TilingPaint& pattern, const PaintSite& site, NestedDrawer draw);

 private:
  struct Tile {
    Ref<const Group> cell;
    Rect bbox;
    Matrix to_tile;
    PixelFormat format;
    bool is_stencil;
    Ref<const SharedPixmap> pixels;
  };

  Ref<const SharedPixmap> FindTile(const TilingPaint& pattern, const Matrix& to_tile,
                                   const IntRect& bounds, const PaintSite& site, NestedDrawer draw);

  Vector<Tile> tiles_;  // the oldest first
};

}  // namespace zolf::vexel
