// Pixels of one area of a page, to be drawn into and then handed on as an opaque image.
#pragma once

#include "graphics/ports/raster_port.h"

namespace zolf::vexel {

class RegionRaster {
 public:
  // `area` in the drawing's space, `resolution` in pixels per inch, lowered until the image holds
  // at most `max_pixels`. Starts as blank paper. Raises kErrBadParameter for no area at all.
  // With `plates` (a SpotPlateSpace of `space`), each of its spots keeps a plane of its own, and
  // the image is in that space.
  RegionRaster(const Rect& area, Ref<const ColorSpace> space, float resolution, uint32_t max_pixels,
               Ref<const ColorSpace> plates = nullptr);

  // What is drawn into it goes into an isolated group in the raster's space, as a page's content
  // does, over paper: the port's space is the drawing's. Draw through groups for other spaces.
  RasterPort& port() { return *port_; }
  // The area that the pixels cover, which holds the one asked for.
  const Rect& area() const { return area_; }
  // The pixels drawn, as a leaf in the drawing's space. Ends the raster: call it once, last.
  Leaf TakeImageLeaf();

 private:
  Rect area_;
  Ref<const ColorSpace> space_;
  Ref<const ColorSpace> plates_;
  Vector<Ref<const ColorSpace>> spots_;
  int width_ = 0, height_ = 0, channels_ = 0;
  Bytes pixels_;
  Ref<RasterPort> port_;
};

}  // namespace zolf::vexel
