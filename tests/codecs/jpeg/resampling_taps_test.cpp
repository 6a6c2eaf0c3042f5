// The bicubic filter of scaled decodes.

#include "codecs/jpeg/resampling_taps.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zolf {
namespace {

TEST(ResamplingTaps, VectorKernelsTakeRatiosBelowNineToAWholeNumberOfTaps) {
  // Below 9 the vector kernels' ratio is the nearest even number, with odd ratios going up: 2.9
  // gives 2, but 3 gives 4.
  const std::pair<double, double> kSnapped[] = {{1.5, 2}, {2.9, 2}, {3, 4}, {3.5, 4},  {5, 6},
                                                {6.9, 6}, {8.5, 8}, {9, 9}, {9.5, 9.5}};
  for (const auto& [ratio, snapped] : kSnapped) {
    EXPECT_EQ(FilterRatio(ratio, true), snapped) << ratio;
    EXPECT_EQ(FilterRatio(ratio, false), ratio);
  }
}

TEST(ResamplingTaps, SpanTwiceTheFilterRatioAroundTheCentreAndWeighOne) {
  struct Case {
    size_t index, output, source;
    double ratio;
    size_t first, count;
  };
  // The centre is (index + 0.5) * source / output. For index 10 of 57 that is 36.84; a ratio of 4
  // reaches 8 to each side, from 28.84 to 44.84, which holds the midpoints of samples 29 to 44.
  const Case kCases[] = {
      {0, 50, 200, 4, 0, 10},             // cut at the start
      {10, 57, 200, 4, 29, 16},           // a ratio of 3.5 filtered as 4
      {10, 57, 200, 200 / 57.0, 30, 14},  // and as itself
      {49, 50, 200, 4, 190, 10},          // cut at the end
  };
  for (const Case& c : kCases) {
    const Taps taps(c.index, c.output, c.source, c.ratio);
    EXPECT_EQ(taps.first, c.first) << c.index << " " << c.ratio;
    EXPECT_EQ(taps.weights.size(), c.count) << c.index << " " << c.ratio;
    // The integer weights must add up exactly, even where an edge cuts taps off.
    EXPECT_EQ(std::accumulate(taps.weights.begin(), taps.weights.end(), 0),
              1 << kResampleWeightBits);
  }
}

}  // namespace
}  // namespace zolf
