/*
 * Does the per-sample work of decoding in plain C++: widening a line to twice its length, turning
 * samples into byte levels, converting luminance and chroma to RGB, and interleaving channels.
 * Samples carry three fractional bits. The kernels in the unnamed namespace are reached through
 * kPortableKernels, while the precise and snapped conversions are called by name and share
 * PreciseRgb.
 */
#include <algorithm>

#include "codecs/jpeg/butterfly.h"
#include "codecs/jpeg/kernels.h"

namespace zolf::jpeg {
namespace {

constexpr int kPreciseShift = 19;
// One less than a half, so an exact half rounds down: 0.5 gives (2^18 + 2^18 - 1) >> 19 = 0.
constexpr int32_t kPreciseRounding = (1 << (kPreciseShift - 1)) - 1;
constexpr int32_t kGreenBias = 768;

uint8_t ToByte(int32_t level) { return static_cast<uint8_t>(std::clamp(level, 0, 255)); }

// Small chroma counts as none, which keeps near-greys grey; larger samples pass unchanged, not
// reduced by the threshold.
int32_t Chroma(int16_t sample) {
  return sample > kNeutralChroma || sample < -kNeutralChroma ? sample : 0;
}

// Red, green and blue levels with kPreciseShift fractional bits.
std::array<int32_t, 3> PreciseRgb(const SampleLines& in, size_t x) {
  // The factor adds 16 fractional bits to the sample's three, which makes the 19 of kPreciseShift.
  const int32_t y = (in[0][x] - kLowestSample) * 65536;
  const int32_t cb = Chroma(in[1][x]);
  const int32_t cr = Chroma(in[2][x]);
  return {y + cr * kCrToRed, y - cb * kCbToGreen - cr * kCrToGreen - kGreenBias,
          y + cb * kCbToBlue};
}

void Replicate(const int16_t* in, size_t count, int16_t* out) {
  for (size_t x = 0; x < count; ++x) out[2 * x] = out[2 * x + 1] = in[x];
}

// Reads in[-1] and in[count], so the caller must fill both. With differences of 4 before and 8
// after, the slope is 8 and the step 2, giving in[0] - 2 and in[0] + 2.
void Smooth(const int16_t* in, size_t count, int16_t* out) {
  for (const int16_t* end = in + count; in != end; ++in) {
    const int before = in[0] - in[-1];
    const int after = in[1] - in[0];
    const int low = std::min(before, after);
    const int high = std::max(before, after);
    // At most one term is not zero, and neither where the sample is a peak or a trough.
    const int slope = std::max(std::min(high, 2 * low), 0) + std::min(std::max(low, 2 * high), 0);
    const int step = (slope + 2) >> 2;
    *out++ = static_cast<int16_t>(in[0] - step);
    *out++ = static_cast<int16_t>(in[0] + step);
  }
}

void ToLevels(const int16_t* in, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; ++x) out[x] = ToByte(((in[x] + 3) >> 3) + 128);
}

void YccToRgb(const SampleLines& in, size_t begin, size_t end, const LevelLines& out) {
  // Values have six fractional bits, and each factor is a whole number plus a 16-bit fraction.
  const auto level = [](int32_t value) {
    // Anything below one whole level becomes 0; rounding alone would turn 63 into 1.
    return value < 64 ? uint8_t{0} : ToByte((value + 32) >> 6);
  };
  for (size_t x = begin; x < end; ++x) {
    const int32_t y = 8 * (in[0][x] - kLowestSample);
    const int32_t cb = 8 * Chroma(in[1][x]);
    const int32_t cr = 8 * Chroma(in[2][x]);
    out[0][x] = level(y + cr + (cr * (kCrToRed - 65536) >> 16));
    out[1][x] = level(y - (cb * kCbToGreen >> 16) - cr + (cr * (65536 - kCrToGreen) >> 16));
    out[2][x] = level(y + 2 * cb - (cb * (2 * 65536 - kCbToBlue) >> 16));
  }
}

void Interleave(const LevelLines& in, size_t channels, size_t count, uint8_t* out) {
  for (size_t k = 0; k < channels; ++k) {
    const uint8_t* line = in[k];
    for (size_t x = 0; x < count; ++x) out[x * channels + k] = line[x];
  }
}

}  // namespace

const Kernels kPortableKernels = {InverseDct8x8, Replicate, Smooth, ToLevels, YccToRgb, Interleave};

void YccToRgbPrecise(const SampleLines& in, size_t begin, size_t end, const LevelLines& out) {
  for (size_t x = begin; x < end; ++x) {
    const std::array<int32_t, 3> rgb = PreciseRgb(in, x);
    for (size_t k = 0; k < rgb.size(); ++k)
      out[k][x] = ToByte((rgb[k] + kPreciseRounding) >> kPreciseShift);
  }
}

void YccToRgbSnapped(const SampleLines& in, size_t count, const LevelLines& out) {
  for (size_t x = 0; x < count; ++x) {
    const std::array<int32_t, 3> rgb = PreciseRgb(in, x);
    for (size_t k = 0; k < rgb.size(); ++k) {
      // Both ends snap outwards: 0.9 becomes 0 and 254.2 becomes 255, where rounding would give 1
      // and 254.
      if (rgb[k] < 1 << kPreciseShift) {
        out[k][x] = 0;
      } else if (rgb[k] > 254 << kPreciseShift) {
        out[k][x] = 255;
      } else {
        out[k][x] = ToByte((rgb[k] + kPreciseRounding) >> kPreciseShift);
      }
    }
  }
}

}  // namespace zolf::jpeg
