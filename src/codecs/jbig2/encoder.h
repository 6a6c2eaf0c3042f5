// Encodes a one-bit image without loss, as one generic region that covers the page.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/containers.h"

namespace zolf {

struct JBIG2EncodeParams {
  uint32_t width = 0;
  uint32_t height = 0;
  bool black_is_1 = false;
  bool stand_alone = false;  // a file, and not the segments that a PDF stream embeds
  bool omit_blank = false;   // a white page gets no region

  // The size of the image's packed rows.
  uint64_t ImageSize() const { return (uint64_t{width} + 7) / 8 * height; }
};

// Gives nothing when `image` is too short for its size, or too large.
std::optional<Bytes> JBIG2EncodeImage(ByteSpan image, const JBIG2EncodeParams& params);

}  // namespace zolf
