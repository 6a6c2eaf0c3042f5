/*
 * Joins rows of mask samples and rows of colour samples into one buffer of pixels.
 * IEInterleaveMaskAndColor finds the start of each source row, and InterleaveRow picks a loop by
 * the pair of depths and moves the shared output pointer on. InterleavedDepth has to agree with
 * that choice, because the buffer for the result is sized from it.
 */
#include "render/images/mask_interleaving.h"

#include <algorithm>
#include <cstring>

namespace zolf {
namespace {

// Rounds up to whole bytes: 10 pixels of 3 samples at 1 bit are 30 bits, so 4 bytes.
size_t RowBytes(int width, int samples, int bits) {
  return (static_cast<size_t>(width) * samples * bits + 7) / 8;
}

// A 16-bit sample, which no widener reads, is taken by its high byte.
uint8_t NextWide(SampleWidener& widener, const uint8_t*& wide, int bits) {
  if (bits != 16) return widener.Next();
  const uint8_t high = *wide;
  wide += 2;
  return high;
}

void InterleaveRow(uint8_t*& out, const uint8_t* color, const uint8_t* mask, int color_bits,
                   int mask_bits, int width, int components) {
  if (color_bits == mask_bits && (color_bits == 8 || color_bits == 16)) {
    const size_t sample = color_bits / 8;
    for (int x = 0; x < width; ++x) {
      out = std::copy_n(mask + x * sample, sample, out);
      out = std::copy_n(color + x * components * sample, components * sample, out);
    }
  } else if (color_bits == 16 && mask_bits == 8) {
    for (int x = 0; x < width; ++x) {
      *out++ = mask[x];
      *out++ = 0;
      out = std::copy_n(color + x * components * 2, components * 2, out);
    }
  } else if (color_bits == 8 && mask_bits == 16) {
    for (int x = 0; x < width; ++x) {
      *out++ = mask[x * 2];
      out = std::copy_n(color + x * components, components, out);
    }
  } else {
    // A widener made for 16 bits is not valid, but NextWide passes it by and steps through the raw
    // pointer instead. A 16-bit image with a 4-bit mask thus gives the high bytes of its colours
    // and widened mask values.
    SampleWidener colors(color_bits, color), opacities(mask_bits, mask);
    const uint8_t *wide_color = color, *wide_mask = mask;
    for (int x = 0; x < width; ++x) {
      *out++ = NextWide(opacities, wide_mask, mask_bits);
      for (int c = 0; c < components; ++c) *out++ = NextWide(colors, wide_color, color_bits);
    }
  }
}

}  // namespace

SampleWidener::SampleWidener(int bits, const uint8_t* data)
    : byte_(data),
      bits_(bits == 1 || bits == 2 || bits == 4 || bits == 8 ? bits : 0),
      shift_(8 - bits_) {}

// At 2 bits the byte 0xB1 holds 2, 3, 0 and 1, which come out as 170, 255, 0 and 85. At an
// unsupported depth the result is 0 and the data is not read.
uint8_t SampleWidener::Next() {
  if (bits_ == 0) return 0;
  if (bits_ == 8) return *byte_++;
  const int most = (1 << bits_) - 1;
  const int value = (*byte_ >> shift_) & most;
  if (shift_ == 0) {
    ++byte_;
    shift_ = 8 - bits_;
  } else {
    shift_ -= bits_;
  }
  return static_cast<uint8_t>(value * 255 / most);
}

// Depths 16 and 8 give 16, 8 and 16 give 8, and 16 and 4 give 8.
int InterleavedDepth(int color_bits, int mask_bits) {
  const bool same_kind =
      (color_bits == 8 || color_bits == 16) && (mask_bits == 8 || mask_bits == 16);
  return same_kind ? color_bits : 8;
}

void IEInterleaveMaskAndColor(uint8_t* destination, const uint8_t* color, const uint8_t* mask,
                              int color_bits, int mask_bits, int width, int rows, int components) {
  const size_t color_row = RowBytes(width, components, color_bits);
  const size_t mask_row = RowBytes(width, 1, mask_bits);
  for (int y = 0; y < rows; ++y) {
    InterleaveRow(destination, color + y * color_row, mask + y * mask_row, color_bits, mask_bits,
                  width, components);
  }
}

}  // namespace zolf
