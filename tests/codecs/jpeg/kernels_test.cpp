/*
 * Runs the portable and the fastest set of sample kernels on the same pseudo-random input and
 * requires equal output, from inverse transform through chroma widening and colour conversion to
 * interleaved pixels. The remaining tests pin small results worked out by hand: smoothing,
 * near-neutral chroma, clamping of flat blocks and the reduced-size transforms. They catch an
 * error that both sets share, which the comparison alone would miss.
 */
#include "codecs/jpeg/kernels.h"

#include <gtest/gtest.h>

#include <random>

#include "codecs/jpeg/butterfly.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kCount = 4096;

// All that one set of kernels makes of the same random input.
std::vector<int> OutputOf(const Kernels& kernels) {
  // The fixed seed gives every call the same draws, so outputs can be compared position by
  // position.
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
      // Centres the draw on zero: a range of 5 gives -2 to 2, and a range of 1 gives only zeros.
      // The unsigned subtraction wraps, and the cast brings back the negative value.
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
    // Starting at index 1 leaves a readable sample before the first one, which smoothing uses as
    // its left neighbour.
    widen(&samples[1], kCount, widened.data());
    keep(widened);
  }

  std::vector<uint8_t> levels(4 * kCount);
  const LevelLines lines = {&levels[0], &levels[kCount], &levels[2 * kCount], &levels[3 * kCount]};
  kernels.ycc_to_rgb({&samples[0], &samples[kCount], &samples[2 * kCount]}, 0, kCount, lines);
  kernels.to_levels(samples.data(), kCount, lines[3]);
  // The levels reach the comparison only through these pixels. The width of 4093 is odd, so a
  // kernel working in blocks also has to handle a remainder.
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
  // 40 lies between 0 and 80 and splits by (80 - 0) / 8 = 10 into 30 and 50; 80 splits by 20 into
  // 60 and 100. 200 exceeds both neighbours, so it is simply doubled.
  const int16_t in[] = {0, 0, 40, 80, 200, 0};
  std::array<int16_t, 8> out;
  kPortableKernels.smooth(in + 1, 4, out.data());
  EXPECT_EQ(out, (std::array<int16_t, 8>{0, 0, 30, 50, 60, 100, 200, 200}));
}

TEST(JpegKernelsTest, NearlyNeutralChromaGivesGrey) {
  const int16_t y[] = {0, 0};
  // Chroma of 4 either way leaves all channels at 128, while a cr of 5 already lifts red to 129.
  const int16_t cb[] = {-4, 0};
  const int16_t cr[] = {4, 5};
  uint8_t rgb[3][2];
  YccToRgbPrecise({y, cb, cr}, 0, 2, {rgb[0], rgb[1], rgb[2]});
  for (const auto& channel : rgb) EXPECT_EQ(channel[0], 128);
  EXPECT_EQ(rgb[0][1], 129);
}

// Blocks of a DC coefficient alone, with the quantiser at its position 0 (where the transform's
// scale factor is 1): every sample is the descaled value, limited to the sample range, in every
// kernel set.
TEST(JpegKernelsTest, AFlatBlockIsLimitedAsAWhole) {
  struct Case {
    int16_t dc;
    uint16_t step;
    int16_t sample;
  } cases[] = {
      {10, 16, 160}, {-125, 16, -1024}, {125, 16, 1016}, {2000, 16, 1016}, {-2000, 16, -1024},
  };
  for (const Case& c : cases) {
    QuantSpec steps;
    steps.fill(1);
    steps[0] = c.step;
    const QuantTableRecord quant(steps);
    Block block{};
    block[0] = c.dc;
    for (const Kernels* kernels : {&kPortableKernels, &FastestKernels()}) {
      for (InverseTransform* transform :
           {kernels->inverse_dct, &InverseDct8x8Coarse, &InverseDct8x8}) {
        Block samples;
        transform(block, quant, samples.data(), kBlockSide);
        for (const int16_t sample : samples) ASSERT_EQ(sample, c.sample) << c.dc << " " << c.step;
      }
    }
    int16_t one = 0;
    InverseDct1x1(block, quant, &one, 1);
    EXPECT_EQ(one, c.sample) << c.dc << " " << c.step;
  }
}

// A reduced block of zeros is mid-grey: level 128, stored as 8 * 128 - 1027.
TEST(JpegKernelsTest, AZeroReducedBlockIsMidGrey) {
  QuantSpec steps;
  steps.fill(16);
  const QuantTableRecord quant(steps);
  const Block block{};
  for (const auto& [transform, side] :
       {std::pair{&InverseDct2x2, 2}, {&InverseDct4x4, 4}, {&InverseDct6x6, 6}}) {
    Block samples;
    // Zero differs from the expected -3, so a sample the transform fails to write is noticed.
    samples.fill(0);
    transform(block, quant, samples.data(), kBlockSide);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) EXPECT_EQ(samples[y * kBlockSide + x], -3) << side;
    }
  }
}

}  // namespace
}  // namespace zolf::jpeg
