// The raster flattening port: everything drawn into it becomes pixels of one rectangle, which it
// then shows to another port as a single opaque image (for devices that take no transparency).
#pragma once

#include "graphics/flatten/flat_settings.h"
#include "graphics/print/print_port.h"

namespace zolf::vexel {

class RasterFlatteningPort : public PrintPort {
 public:
  // `area` is in the port's device space, in points; pixels are `resolution` per inch (the
  // settings' in_resolution when 0), fewer when the image would pass the settings' maximum size.
  // Raises kErrBadParameter for an empty area.
  static Ref<RasterFlatteningPort> New(Ref<const FlatSettings> settings,
                                       Ref<const ColorSpace> color_space, const vexel::Rect& area,
                                       float resolution = 0);

  // The pixels drawn so far as an image on `area`, drawn into `target` at its top level.
  virtual void Render(Port& target) = 0;
};

}  // namespace zolf::vexel
