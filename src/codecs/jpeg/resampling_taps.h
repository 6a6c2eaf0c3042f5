// The bicubic filter of a scaled decode: which source samples make each output sample, and how
// much each weighs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

inline constexpr int kResampleWeightBits = 14;

// Cubic convolution with a = -0.75.
double BicubicWeight(double x);

// The width of the filter for a reduction by `ratio`. With the vector kernels, ratios below 9 are
// taken to the even ratio of a whole number of taps (2, 4, 6 or 8), so that every output sample
// has the same number of taps; a wider reduction keeps its own.
double FilterRatio(double ratio, bool vectorised);

// The source samples that make one output sample.
struct Taps {
  // Output sample `index` of `output_size` from `source_size` samples; the filter spans twice
  // `filter_ratio` on either side of the sample's centre.
  Taps(size_t index, size_t output_size, size_t source_size, double filter_ratio);

  // Every channel of one pixel at once; `pixels` starts at the first tap's pixel.
  template <size_t kChannels>
  void ApplyToPixel(const uint8_t* pixels, uint8_t* out) const {
    std::array<int32_t, kChannels> sums;
    sums.fill(kHalf);
    for (const int32_t weight : weights) {
      for (size_t c = 0; c < kChannels; ++c) sums[c] += weight * pixels[c];
      pixels += kChannels;
    }
    for (size_t c = 0; c < kChannels; ++c) out[c] = Sample(sums[c]);
  }

  // Taps that weigh nothing at either end add nothing, and need not be read.
  void TrimZeros();

  static constexpr int32_t kHalf = 1 << (kResampleWeightBits - 1);
  static uint8_t Sample(int32_t sum) {
    return static_cast<uint8_t>(std::clamp(sum >> kResampleWeightBits, 0, 255));
  }

  size_t first;
  Vector<int16_t> weights;
};

}  // namespace zolf
