#include "codecs/jpeg/encoding/color_converter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolf::jpeg {
namespace {

Frame CmykFrame(size_t width, size_t height, uint8_t chroma_ratio) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.component_count = 4;
  for (size_t c = 0; c < 4; ++c) frame.components[c] = {static_cast<uint8_t>(c + 1), 1, 1, 0};
  frame.max_h = frame.max_v = chroma_ratio;
  frame.components[0].h = frame.components[0].v = chroma_ratio;
  frame.components[3].h = frame.components[3].v = chroma_ratio;
  return frame;
}

// The first sample of each component for one ink colour over a whole MCU.
TEST(CmykConversion, InksBecomeYcckSamples) {
  struct Case {
    std::array<uint8_t, 4> ink;
    std::array<int, 4> samples;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {2032, 0, 0, -2048}},         {{0, 0, 0, 255}, {2032, 0, 0, 2032}},
      {{255, 255, 255, 255}, {-2048, 0, 0, 2032}}, {{255, 0, 0, 0}, {812, 688, -2040, -2048}},
      {{128, 128, 128, 128}, {-15, 0, 0, 0}},
  };
  const Frame frame = CmykFrame(8, 8, 1);
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < 64; ++i) pixels.insert(pixels.end(), c.ink.begin(), c.ink.end());
    for (size_t component = 0; component < 4; ++component) {
      Block block{};
      ConvertComponent(frame, PixelLayout::kCMYK, pixels, 0, component, &block);
      EXPECT_EQ(block[0], c.samples[component]) << int(c.ink[0]) << " component " << component;
      EXPECT_EQ(block[63], c.samples[component]);
    }
  }
}

// Halved chroma truncates each ink's average before its complement; K stays per pixel, and a
// narrow image repeats its last column.
TEST(CmykConversion, HalvedChromaTruncatesAndKeepsEachK) {
  const Frame frame = CmykFrame(3, 2, 2);
  std::vector<uint8_t> pixels(3 * 2 * 4, 0);
  const uint8_t cyan[] = {1, 1, 0, 1, 0, 0};  // quad (0,0): 1, 1, 1, 0 -> 0
  for (size_t i = 0; i < 6; ++i) pixels[i * 4] = cyan[i];
  for (size_t i = 0; i < 6; ++i) pixels[i * 4 + 3] = static_cast<uint8_t>(10 * i);
  Block chroma{};
  ConvertComponent(frame, PixelLayout::kCMYK, pixels, 0, 2, &chroma);
  EXPECT_EQ(chroma[0], 0);  // white: no cyan after truncation
  Block k[4]{};
  ConvertComponent(frame, PixelLayout::kCMYK, pixels, 0, 3, k);
  EXPECT_EQ(k[0][0], 16 * (0 - 128));
  EXPECT_EQ(k[0][1], 16 * (10 - 128));
  EXPECT_EQ(k[0][8 + 1], 16 * (40 - 128));  // the bottom-right pixel of the first quad
  EXPECT_EQ(k[0][8 + 2], 16 * (50 - 128));
  EXPECT_EQ(k[0][8 + 3], 16 * (50 - 128));  // padded from column 2
  EXPECT_EQ(k[0][8 * 7 + 7], 16 * (50 - 128));
}

}  // namespace
}  // namespace zolf::jpeg
