// Interleaving a soft mask's samples with an image's, mask first, for images that come with their
// opacity in every pixel.
#pragma once

#include <cstdint>

namespace zolf {

// Reads samples of 1, 2, 4 or 8 bits, most significant bits first, each widened to a byte:
// an n-bit value v becomes v * 255 / (2^n - 1).
class SampleWidener {
 public:
  SampleWidener(int bits, const uint8_t* data);

  // Whether the depth is one that can be read.
  bool valid() const { return bits_ != 0; }
  uint8_t Next();

 private:
  const uint8_t* byte_;
  int bits_;
  int shift_;  // of the next sample in the current byte
};

// Writes, for each pixel of each row, the mask sample and then the pixel's colour samples. Both at
// 8 bits or both at 16 bits, the samples are copied as they are; a 16-bit image with an 8-bit mask
// takes each mask value v as the 16-bit sample (v, 0); an 8-bit image with a 16-bit mask takes the
// high byte of the mask; any other pair is written a byte a sample. Rows are contiguous in all
// three buffers, and each source row begins on a byte.
void IEInterleaveMaskAndColor(uint8_t* destination, const uint8_t* color, const uint8_t* mask,
                              int color_bits, int mask_bits, int width, int rows, int components);

// The bits of a sample that IEInterleaveMaskAndColor writes for these depths.
int InterleavedDepth(int color_bits, int mask_bits);

}  // namespace zolf
