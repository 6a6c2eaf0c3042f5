#include "codecs/jpeg/resampling_taps.h"

#include <cmath>

namespace zolf {

double BicubicWeight(double x) {
  const double t = std::abs(x);
  if (t < 1) return (1.25 * t - 2.25) * t * t + 1;
  return t < 2 ? ((-0.75 * t + 3.75) * t - 6) * t + 3 : 0;
}

double FilterRatio(double ratio, bool vectorised) {
  constexpr double kWidestSnapped = 9;
  if (!vectorised || ratio >= kWidestSnapped) return ratio;
  // 2 below 3, 4 below 5, 6 below 7, 8 below 9.
  return std::max(2.0, 2 * std::floor((ratio + 1) / 2));
}

Taps::Taps(size_t index, size_t output_size, size_t source_size, double filter_ratio) {
  const double centre =
      (index + 0.5) / static_cast<double>(output_size) * static_cast<double>(source_size);
  first = static_cast<size_t>(std::max(centre - 2 * filter_ratio + 0.5, 0.0));
  const size_t end = std::min(static_cast<size_t>(centre + 2 * filter_ratio + 0.5), source_size);
  const double reciprocal = 1 / filter_ratio;
  const auto weight = [&](size_t i) { return BicubicWeight((i + 0.5 - centre) * reciprocal); };
  double sum = 0;
  for (size_t i = first; i < end; ++i) sum += weight(i);
  // Rounded as a running total, so that they add up to one whatever their count: rounded one by
  // one, thousands of small weights would brighten or darken the picture, or leave it black.
  const double scale = sum == 0 ? 1 << kResampleWeightBits : (1 << kResampleWeightBits) / sum;
  double total = 0;
  int32_t given = 0;
  for (size_t i = first; i < end; ++i) {
    total += weight(i) * scale;
    const auto upto = static_cast<int32_t>(std::lround(total));
    weights.push_back(static_cast<int16_t>(upto - given));
    given = upto;
  }
}

void Taps::TrimZeros() {
  const auto nonzero = [](int16_t weight) { return weight != 0; };
  const auto last = std::find_if(weights.rbegin(), weights.rend(), nonzero).base();
  weights.erase(last, weights.end());
  const auto leading = std::find_if(weights.begin(), weights.end(), nonzero);
  first += static_cast<size_t>(leading - weights.begin());
  weights.erase(weights.begin(), leading);
}

}  // namespace zolf
