// The JPEG 2000 filters (ISO 32000-1, 7.4.9).
#pragma once

#include "codecs/jpx/image.h"
#include "io/streams/stream.h"
#include "runtime/hook.h"

namespace zolf {

// Delivers the colour channels at full size and Image::DeliveredBits. It reads nothing until it is
// asked, and then all of the source, or `encoded_length` bytes when that is not 0.
StmPtr JPEG2000DecodeStmOpen(StmPtr source, uint32_t encoded_length = 0);

// The image behind such a stream, which answers every query and decodes tiles, regions and levels.
// Null for another kind of stream or damaged headers. Raises kErrBytesNotReady; try again later.
Ref<const jpx::Image> JPXImageGetCodecImage(Stream& stream);

// Makes such a stream deliver the transparency channel, in 8 bits. False when there is none.
bool JPXSetTransparencyOnly(Stream& stream);

struct JpxEncodeParams {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t colors = 0;
  uint32_t bits_per_component = 0;
  uint32_t tile_width = 0;  // 0: as large as the image
  uint32_t tile_height = 0;
  bool color_transform = false;

  // The first of these that is set decides. Qualities run from 1 to 100.
  bool lossless = false;
  uint32_t total_compressed_size = 0;
  uint32_t fast_quality = 0;
  uint32_t quality = 0;

  // When set, the data are ordered by resolution, starting from one about this many pixels long.
  uint32_t resolution_progression_size = 0;
  std::array<double, 2> pixels_per_inch = {};

  // At least one, the least preferred first. The encoder tells the two kinds of profile apart.
  Vector<jpx::ColorSpec> color_specs;
  bool only_one_profile = false;
  std::optional<jpx::Palette> palette;
};

// Missing bytes are taken as zeros, and surplus ones are dropped.
StmPtr JPEG2000EncodeStmOpen(StmPtr sink, JpxEncodeParams params);

// Approximates a grey or RGB profile by curves and a matrix; empty when that cannot be done.
inline Hook<Bytes(ByteSpan profile)> derive_restricted_profile_hook;

}  // namespace zolf
