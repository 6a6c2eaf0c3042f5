// Reading a bare codestream: its geometry by ourselves, and its samples through OpenJPEG.
#pragma once

#include "codecs/jpx/image.h"
#include "codecs/jpx/open_jpeg.h"

namespace zolf::jpx {

inline uint32_t DivideUp(uint64_t value, uint64_t divisor) {
  return static_cast<uint32_t>((value + divisor - 1) / divisor);
}

// All raise kErrFileIO for damage, and for sizes past the limits.
Geometry ReadGeometry(ByteSpan codestream);
// How often every component can be halved.
int CountReductions(ByteSpan codestream);
struct DecodedComponents {
  CodecImagePtr image;
  int reductions;  // how often the samples are halved: as asked, or 0 for a damaged codestream
  bool damaged = false;  // what could not be decoded is zeros
};

// The components' samples for an area of the full-size image, halved `reductions` times; those of
// a damaged codestream are the whole image's, at full size.
DecodedComponents DecodeComponents(ByteSpan codestream, Rect area, int reductions,
                                   uint64_t samples);

}  // namespace zolf::jpx
