// Unpacks an image's rows into bytes that can be averaged.
#pragma once

#include "graphics/model/image.h"
#include "graphics/raster/ink_mapper.h"

namespace zolf::vexel {

// Samples are stretched to 0-255 but not decoded. Indexes cannot be averaged, so they become the
// layer's colours at once. A colour key or an opacity sample gives a last channel of alpha, by
// which the others are multiplied unless the image was preblended with a matte.
class SampleUnpacker {
 public:
  // For `count` pixels from column `first` on. Masks need no mapper.
  SampleUnpacker(const Image& image, InkMapper* mapper, int first, int count);

  bool maps_colors() const { return !palette_.empty(); }
  bool has_alpha() const { return info_.has_alpha || !info_.color_key.empty(); }
  int color_channels() const { return color_channels_; }

  // The result is valid as long as `row` is, and until the next call.
  const uint8_t* Unpack(const uint8_t* row);

 private:
  void MakePalette(const Image& image, InkMapper& mapper);
  const uint8_t* UnpackBits(const uint8_t* row);
  void ReadSamples(const uint8_t* row);
  uint8_t AlphaOf(const uint16_t* pixel) const;
  void PackWithAlpha();
  uint8_t Stretch(unsigned sample) const { return (sample * stretch_ + (1u << 23)) >> 24; }

  const ImageInfo& info_;
  const size_t first_, count_;
  const uint64_t stretch_;
  int color_channels_;
  Bytes palette_;
  Vector<uint16_t> samples_;
  Bytes bytes_;
};

}  // namespace zolf::vexel
