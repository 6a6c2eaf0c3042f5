/*
 * Builds an image's quantisation tables from its longer side, a quality factor and whether its
 * chrominance is subsampled. LuminanceSet and ChrominanceSet each pick a base table, and Scaled
 * multiplies it by the quality, limits the steps and softens those above a threshold. Quality thus
 * acts twice: it can move the choice to a coarser base, and it scales the steps. The results keep
 * the order of the base tables and lie between 1 and 255, so that each step fits the single byte
 * it is written in.
 */
#include "codecs/jpeg/encoding/quality.h"

#include <algorithm>

namespace zolf::jpeg {
namespace {

using Table = std::array<uint8_t, 64>;

// From the finest to the coarsest, in zig-zag order.
constexpr Table kLuminance[] = {
    {16, 11, 11, 11, 11, 11, 16,  11,  11,  16,  21,  14,  14,  14,  21,  26,
     19, 17, 17, 19, 26, 31, 24,  25,  25,  25,  24,  31,  36,  31,  35,  34,
     34, 35, 31, 36, 34, 47, 52,  52,  52,  47,  34,  63,  68,  68,  68,  68,
     63, 88, 92, 92, 92, 88, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103},
    {16, 11, 11,  17,  11,  17, 23,  19,  19,  23,  30,  27,  29,  27,  30,  36,
     33, 33, 33,  33,  36,  46, 38,  40,  40,  40,  38,  46,  56,  48,  51,  51,
     51, 51, 48,  56,  59,  68, 68,  68,  68,  68,  59,  76,  82,  82,  82,  82,
     76, 96, 103, 103, 103, 96, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103},
    {16, 11,  11,  20,  11,  20,  36,  26,  26,  36,  46,  37,  39,  37,  46,  55,
     48, 50,  50,  48,  55,  63,  57,  65,  68,  65,  57,  63,  70,  69,  75,  75,
     75, 75,  69,  70,  71,  84,  88,  92,  88,  84,  71,  96,  103, 103, 103, 103,
     96, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103},
    {16,  11,  11,  36,  13,  36,  47,  30,  30,  47,  55,  47,  39,  47,  55,  63,
     57,  53,  53,  57,  63,  72,  65,  65,  65,  65,  65,  72,  80,  74,  75,  75,
     75,  75,  74,  80,  82,  91,  93,  93,  93,  91,  82,  103, 103, 103, 103, 103,
     103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103}};
// Subsampled chrominance uses the first three and full-size chrominance the last three, so the
// middle one serves both; see ChrominanceSet.
constexpr Table kChrominance[] = {
    {17, 13, 13, 16, 13, 16, 19, 16, 16, 19, 22, 19, 21, 19, 22, 29, 26, 26, 26, 26, 29, 34,
     28, 30, 32, 30, 28, 34, 36, 33, 35, 37, 37, 35, 33, 36, 37, 37, 37, 37, 37, 37, 37, 45,
     45, 45, 45, 45, 45, 53, 53, 53, 53, 53, 62, 62, 62, 62, 69, 69, 69, 76, 76, 76},
    {17, 14, 14,  18,  15,  18, 24,  20,  20,  24,  32,  29,  30,  29,  32,  39,
     35, 35, 35,  35,  39,  52, 40,  42,  42,  42,  40,  52,  64,  52,  53,  53,
     53, 53, 52,  64,  60,  70, 70,  70,  70,  70,  60,  78,  84,  84,  84,  84,
     78, 96, 103, 103, 103, 96, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103},
    {17,  14,  14,  21,  18,  21,  48,  36,  36,  48,  88,  70,  58,  70,  88,  103,
     88,  88,  88,  88,  103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103,
     103, 103, 103, 103, 103, 128, 128, 128, 128, 128, 103, 144, 144, 144, 144, 144,
     144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144},
    {17,  22,  22,  48,  30,  48,  88,  48,  48,  88,  103, 88,  88,  88,  103, 103,
     103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103, 128, 128,
     128, 128, 103, 103, 103, 144, 144, 144, 144, 144, 103, 144, 144, 144, 144, 144,
     144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144},
    {17,  27,  27,  64,  32,  64,  103, 64,  64,  103, 103, 103, 103, 103, 103, 103,
     103, 103, 103, 103, 103, 103, 103, 128, 128, 128, 103, 103, 103, 103, 144, 144,
     144, 144, 103, 103, 103, 144, 144, 144, 144, 144, 103, 144, 144, 144, 144, 144,
     144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144}};

// A step above its threshold is softened.
constexpr Table kLuminanceThresholds = {
    255, 120, 112, 95, 66, 39, 34, 17, 120, 110, 68, 47, 28, 23, 12, 12, 112, 68, 47, 28, 23, 12,
    12,  12,  95,  47, 28, 23, 12, 12, 12,  12,  66, 28, 23, 12, 12, 12, 12,  12, 39, 23, 12, 12,
    12,  12,  12,  12, 34, 12, 12, 12, 12,  12,  12, 12, 17, 12, 12, 12, 12,  12, 12, 12};
constexpr Table kChrominanceThresholds = {
    255, 59, 52, 34, 20, 20, 17, 17, 59, 38, 24, 14, 14, 12, 12, 12, 52, 24, 14, 14, 12, 12,
    12,  12, 34, 14, 14, 12, 12, 12, 12, 12, 20, 14, 12, 12, 12, 12, 12, 12, 20, 12, 12, 12,
    12,  12, 12, 12, 17, 12, 12, 12, 12, 12, 12, 12, 17, 12, 12, 12, 12, 12, 12, 12};

// Above this quality, both choices move one table further on, as far as the last.
constexpr float kCoarseQuality = 1.31f;

// Larger images hide coarser steps.
size_t LuminanceSet(size_t longer_side, float quality) {
  // Each comparison that holds adds one: a side of 1500 gives 2, or 3 when the quality is above
  // kCoarseQuality. The limit below keeps a side of 2000 from going past the last table.
  const size_t set = (longer_side >= 950) + (longer_side >= 1400) + (longer_side >= 2000);
  return std::min(set + (quality > kCoarseQuality), std::size(kLuminance) - 1);
}

size_t ChrominanceSet(size_t longer_side, float quality, bool subsampled) {
  const size_t set = 2 + (longer_side >= 600) + (longer_side >= 1200);
  // The limit comes before the subtraction, so that subsampled images stay within tables 0 to 2: a
  // side of 1200 at quality 2 gives min(4 + 1, 4) - 2 = 2.
  return std::min(set + (quality > kCoarseQuality), std::size(kChrominance) - 1) - 2 * subsampled;
}

QuantSpec Scaled(const Table& base, const Table& thresholds, float quality) {
  // The upper limit rises with quality, from 85 to 255 at most; quality 2 gives 103.
  const int largest =
      quality <= 1.01f ? 85 : static_cast<int>(std::min((quality - 1.0) * 18 + 85, 255.0));
  // The value is limited before the conversion, as a float too large for an int has no defined
  // result.
  const auto rounded = [](float value) { return static_cast<int>(std::min(value, 255.f) + 0.5f); };
  QuantSpec steps;
  for (size_t k = 0; k < steps.size(); ++k) {
    // The DC step grows at half the rate.
    int step = k == 0 && quality > 1 ? base[k] + rounded((quality - 1) * base[k] * 0.5f)
                                     : rounded(base[k] * quality);
    // The lower limit matters at a quality near 0, where steps round to 0 and ForwardDct could not
    // divide by them.
    step = std::clamp(step, 1, largest);
    // At quality 1 the last luminance step of 103 is first limited to 85; that is above its
    // threshold of 12, so it becomes 64. The threshold is also a floor: 14 becomes 12, not 11. For
    // DC the threshold is 255, so that step is never softened.
    if (step > thresholds[k]) step = std::max<int>(thresholds[k], rounded(step * 0.75f));
    steps[k] = static_cast<uint16_t>(step);
  }
  return steps;
}

}  // namespace

std::array<QuantSpec, kMaxComponents> JPEGQualityMakeTables(size_t width, size_t height,
                                                            float quality, bool subsampled) {
  const size_t side = std::max(width, height);
  const QuantSpec chrominance = Scaled(kChrominance[ChrominanceSet(side, quality, subsampled)],
                                       kChrominanceThresholds, quality);
  // Entries go by component: the first gets luminance, and the other three share one table.
  return {Scaled(kLuminance[LuminanceSet(side, quality)], kLuminanceThresholds, quality),
          chrominance, chrominance, chrominance};
}

}  // namespace zolf::jpeg
