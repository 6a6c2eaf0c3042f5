#include "codecs/jpeg/kernels.h"

#include <gtest/gtest.h>

#include <random>

#include "codecs/jpeg/butterfly.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kCount = 4096;

// All that one set of kernels makes of the same random input.
std::vector<int> OutputOf(const Kernels& kernels) {
  std::mt19937 random(1);
  std::vector<int> all;
  const auto keep = [&](const auto& values) {
    all.insert(all.end(), values.begin(), values.end());
  };

  // From flat blocks to ones that overflow.
  for (const unsigned range : {1u, 5u, 100u, 65536u}) {
    for (int round = 0; round < 50; ++round) {
      Block block;
      QuantSpec steps;
      for (int16_t& coefficient : block)
        coefficient = static_cast<int16_t>(random() % range - range / 2);
      for (uint16_t& step : steps) step = static_cast<uint16_t>(1 + random() % range);
      block[0] = static_cast<int16_t>(random() % 3000 - 1500);
      Block samples;
      kernels.inverse_dct(block, QuantTableRecord(steps), samples.data(), kBlockSide);
      keep(samples);
    }
  }

  std::vector<int16_t> samples(3 * kCount);
  for (int16_t& sample : samples)
    sample = static_cast<int16_t>(kLowestSample + static_cast<int>(random() % 2041));
  std::vector<int16_t> widened(2 * kCount);
  for (const auto widen : {kernels.replicate, kernels.smooth}) {
    widen(&samples[1], kCount, widened.data());
    keep(widened);
  }

  std::vector<uint8_t> levels(4 * kCount);
  const LevelLines lines = {&levels[0], &levels[kCount], &levels[2 * kCount], &levels[3 * kCount]};
  kernels.ycc_to_rgb({&samples[0], &samples[kCount], &samples[2 * kCount]}, 0, kCount, lines);
  kernels.to_levels(samples.data(), kCount, lines[3]);
  for (const size_t channels : {3u, 4u}) {
    std::vector<uint8_t> pixels(channels * (kCount - 3));
    kernels.interleave(lines, channels, kCount - 3, pixels.data());
    keep(pixels);
  }
  return all;
}

TEST(JpegKernelsTest, TheFastestGiveTheSameValuesAsThePortable) {
  EXPECT_TRUE(OutputOf(FastestKernels()) == OutputOf(kPortableKernels));
}

TEST(JpegKernelsTest, SmoothingFollowsSlopesAndSparesPeaks) {
  const int16_t in[] = {0, 0, 40, 80, 200, 0};
  std::array<int16_t, 8> out;
  kPortableKernels.smooth(in + 1, 4, out.data());
  EXPECT_EQ(out, (std::array<int16_t, 8>{0, 0, 30, 50, 60, 100, 200, 200}));
}

TEST(JpegKernelsTest, NearlyNeutralChromaGivesGrey) {
  const int16_t y[] = {0, 0};
  const int16_t cb[] = {-4, 0};
  const int16_t cr[] = {4, 5};
  uint8_t rgb[3][2];
  YccToRgbPrecise({y, cb, cr}, 0, 2, {rgb[0], rgb[1], rgb[2]});
  for (const auto& channel : rgb) EXPECT_EQ(channel[0], 128);
  EXPECT_EQ(rgb[0][1], 129);
}

}  // namespace
}  // namespace zolf::jpeg
