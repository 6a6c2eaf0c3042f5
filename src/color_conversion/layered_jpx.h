// JPEG 2000 images whose code stream lies behind other filters (a Filter array that ends in
// JPXDecode): their colours and depth, which the code stream tells and the dictionary need not.
#pragma once

#include <optional>

#include "codecs/jpx/image.h"
#include "cos/objects/views.h"
#include "graphics/model/color_space.h"

namespace zolf::color_conversion {

struct LayeredJpx {
  // Of the code stream's colour box, else the device space of its number of channels.
  Ref<const vexel::ColorSpace> space;
  // What the decoding filter delivers.
  int bits = 8;
  // The code stream, read.
  Ref<const jpx::Image> image;
};

// Nothing for any other stream, for a paletted code stream, or for one whose headers do not read.
std::optional<LayeredJpx> ReadLayeredJpx(CosStream stream);

}  // namespace zolf::color_conversion
