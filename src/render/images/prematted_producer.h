// Images whose colours their soft mask premultiplied with a matte colour, read through one
// interleaving of the colours and the mask.
#pragma once

#include "graphics/model/image.h"

namespace zolf {

// `info` describes the colours and holds the soft mask and the matte; `color` reads the colours.
// The result's producer and its mask's both read the colours and the mask side by side through a
// CosPremattedVirtualImageIterator, and each delivers its own samples, unchanged, from the bands.
// Where the interleaving would change samples (colours of fewer than 8 bits, a 16-bit mask under
// 8-bit colours), the two keep their own readings.
Ref<const vexel::Image> MakePremattedImage(vexel::ImageInfo info,
                                           Ref<const vexel::ImageProducer> color);

}  // namespace zolf
