#include <vector>

#include "color_conversion/sample_reader.h"
#include "io/streams/memory_streams.h"
#include "support/library.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorSpace;

// Every byte that the reader gives, row after row.
std::vector<uint8_t> Converted(const std::vector<uint8_t>& samples,
                               const Ref<const ColorSpace>& source, uint32_t bits_per_pixel,
                               const Ref<const ColorSpace>& destination, uint32_t width,
                               std::vector<float> decode = {}) {
  StmPtr stream = OpenMemoryReader(ByteSpan(samples.data(), samples.size()));
  ConvertStreamReader reader(*stream, source, bits_per_pixel, destination, {}, width, decode);
  std::vector<uint8_t> out;
  for (ByteSpan row = reader.Read(); !row.empty(); row = reader.Read())
    out.insert(out.end(), row.begin(), row.end());
  return out;
}

TEST(SampleReader, DecodeArraysOfEightBitSamples) {
  const auto gray = ColorSpace::DeviceGray();
  EXPECT_EQ(Converted({0, 128, 255}, gray, 8, gray, 3, {1, 0}),
            (std::vector<uint8_t>{255, 127, 0}));
  EXPECT_EQ(Converted({255, 128, 0}, gray, 8, gray, 3, {0, 0.5f}),
            (std::vector<uint8_t>{128, 64, 0}));
  EXPECT_EQ(Converted({0, 77, 255}, gray, 8, gray, 3, {0, 1}), (std::vector<uint8_t>{0, 77, 255}));
}

// Samples of other depths are read at their depth, decode array or not.
TEST(SampleReader, SamplesAtTheirOwnDepth) {
  const auto gray = ColorSpace::DeviceGray();
  EXPECT_EQ(Converted({0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, gray, 16, gray, 3),
            (std::vector<uint8_t>{255, 128, 0}));
  EXPECT_EQ(Converted({0xFF, 0xFF, 0x00, 0x00}, gray, 16, gray, 2, {1, 0}),
            (std::vector<uint8_t>{0, 255}));
  EXPECT_EQ(Converted({0xF0, 0x5A}, gray, 4, gray, 4), (std::vector<uint8_t>{255, 0, 85, 170}));
  // Rows end on a whole byte.
  EXPECT_EQ(Converted({0b10010000, 0b01100000}, gray, 1, gray, 4),
            (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 255, 0}));

  // An index stays itself, at any depth.
  const uint8_t table[] = {0, 10, 20, 30};
  const auto indexed = ColorSpace::Indexed(gray, ByteSpan(table, 4));
  EXPECT_EQ(Converted({0b00011011}, indexed, 2, gray, 4), (std::vector<uint8_t>{0, 10, 20, 30}));

  EXPECT_RAISES(kErrBadParameter, Converted({0}, gray, 3, gray, 1));
}

TEST(SampleReader, ConvertsIntoTheDestinationAndStopsAtWholePixels) {
  const auto rgb = ColorSpace::DeviceRgb();
  // Two and a half pixels: the half is left.
  const auto cmyk = Converted({255, 255, 255, 0, 0, 0, 9, 9}, rgb, 24, ColorSpace::DeviceCmyk(), 4);
  ASSERT_EQ(cmyk.size(), 8u);
  EXPECT_EQ(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 0);  // white takes no ink
  EXPECT_GT(cmyk[7], 200);                              // black takes black ink
}

TEST(SampleReader, BuffersDoNotGrowWithTheWidthThatAnImageClaims) {
  const auto rgb = ColorSpace::DeviceRgb();
  // Four billion pixels a row, of which the stream holds two.
  EXPECT_EQ(Converted({1, 2, 3, 4, 5, 6}, rgb, 24, nullptr, 0xFFFFFFFF),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // Rows longer than a piece keep their padding: 4097 one-bit pixels take 513 bytes.
  std::vector<uint8_t> samples(2 * 513, 0);
  samples[512] = 0x80;        // the last pixel of the first row
  samples[513 + 512] = 0x7F;  // padding only in the second
  const auto gray = ColorSpace::DeviceGray();
  const std::vector<uint8_t> out = Converted(samples, gray, 1, nullptr, 4097);
  ASSERT_EQ(out.size(), 2u * 4097);
  EXPECT_EQ(out[4096], 255);
  EXPECT_EQ(out[4097 + 4096], 0);
}

}  // namespace
}  // namespace zolf::color_conversion
