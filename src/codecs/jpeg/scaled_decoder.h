// Decoding a JPEG image to any smaller size, with a bicubic filter.
#pragma once

#include "codecs/jpeg/decode_filter.h"

namespace zolf {

// A divisor of 0 asks for the size instead. Neither direction is ever enlarged.
struct JPEGScaleOptions {
  uint16_t horizontal_divisor = 1;
  uint16_t vertical_divisor = 1;
  uint16_t width = 0;
  uint16_t height = 0;
};

// As DCTDecodeStmOpen; `info` gets the size that is delivered. Raises when the options reduce
// neither direction.
StmPtr JPEGScaledDecodeStmOpen(StmPtr source, const JPEGScaleOptions& scale, DCTDecodeInfo& info);

}  // namespace zolf
