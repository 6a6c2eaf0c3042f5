// The inner loops between coefficients and pixels. Every set of them gives the same bytes.
#pragma once

#include "codecs/jpeg/inverse_dct.h"

namespace zolf::jpeg {

using SampleLines = std::array<const int16_t*, kMaxComponents>;
using LevelLines = std::array<uint8_t*, kMaxComponents>;

// Kernels work on groups of this many values, so their lines need room for a last whole group.
inline constexpr size_t kGroupSize = 16;

// The JFIF factors, with 16 fractional bits.
inline constexpr int32_t kCrToRed = 91881;
inline constexpr int32_t kCrToGreen = 46802;
inline constexpr int32_t kCbToGreen = 22554;
inline constexpr int32_t kCbToBlue = 116130;
// Chroma within half a level of neutral adds no colour, so that grey stays grey.
inline constexpr int16_t kNeutralChroma = 4;

struct Kernels {
  InverseTransform* inverse_dct;
  // Writes each sample twice.
  void (*replicate)(const int16_t* in, size_t count, int16_t* out);
  // Splits each sample along the slope of its neighbours; reads in[-1] and in[count] too.
  void (*smooth)(const int16_t* in, size_t count, int16_t* out);
  void (*to_levels)(const int16_t* in, size_t count, uint8_t* out);
  // The rule for 16-bit arithmetic, on the pixels from `begin` to `end`: whole groups only.
  void (*ycc_to_rgb)(const SampleLines& in, size_t begin, size_t end, const LevelLines& out);
  // Writes exactly `count` pixels of three or four channels.
  void (*interleave)(const LevelLines& in, size_t channels, size_t count, uint8_t* out);
};

extern const Kernels kPortableKernels;
const Kernels& FastestKernels();

// The rule for 32-bit arithmetic, which serves the pixels that fill no group.
void YccToRgbPrecise(const SampleLines& in, size_t begin, size_t end, const LevelLines& out);
// The same with its extremes snapped to 0 and 255, for colours that black is then applied to.
void YccToRgbSnapped(const SampleLines& in, size_t count, const LevelLines& out);

}  // namespace zolf::jpeg
