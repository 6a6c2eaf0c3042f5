// Images whose colours their soft mask premultiplied with a matte colour, read through one
// interleaving of the colours and the mask.
#pragma once

#include "graphics/model/image.h"

namespace zolf {

// `info` describes the colours and holds the soft mask and the matte; `color` reads the colours.
// The result's producer and its mask's both read the colours and the mask side by side through a
// CosPremattedVirtualImageIterator, and each delivers its own samples from the bands, at its own
// depth. A 16-bit sample beside one of 8 bits or fewer is taken by its high byte. Colours of fewer
// than 8 bits keep their own readings.
Ref<const vexel::Image> MakePremattedImage(vexel::ImageInfo info,
                                           Ref<const vexel::ImageProducer> color);

}  // namespace zolf
