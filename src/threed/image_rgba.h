// Image XObjects as the pixel images that the 3D run time takes: a 512-byte header, then 8-bit
// samples, bottom row first, as planes or interleaved.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/cos.h"
#include "zolf/stream.h"

namespace zolf::threed {

// The pixel image of `width` x `height` pixels from `colour` (rows of width x components bytes)
// and, when not empty, an alpha channel of one byte a pixel; empty when a side or the count is 0
// or the size passes the limit. A side or a count beyond 16 bits raises kErrNumberOutOfRange.
// Colour data that ends early leaves the rest zero.
Vector<uint8_t> PD3DBuildRGBAImage(KSStm colour, const Vector<uint8_t>& alpha, uint32_t width,
                                   uint32_t height, uint32_t components, bool interleaved);

// The pixel image of a DeviceGray or DeviceRGB image of 1 to 8 bits, directly or through an
// Indexed table, with its SMask scaled to the image as alpha; empty for any other.
Vector<uint8_t> PD3DEnumImageSamples(CosObj image, bool interleaved);

// A stream over that pixel image, which the caller closes; null when there is none.
KSStm PD3DGetRGBAStmFromImage(CosObj image, uint16_t interleaved);

}  // namespace zolf::threed
