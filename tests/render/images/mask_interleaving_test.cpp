// Soft-mask samples interleaved with an image's, at every pair of depths.

#include "render/images/mask_interleaving.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolf {
namespace {

using Samples = std::vector<uint8_t>;

// One widener serves all `count` reads, so its position within the packed bytes carries over from
// call to call.
Samples Widened(int bits, const Samples& data, int count) {
  SampleWidener widener(bits, data.data());
  Samples out;
  for (int i = 0; i < count; ++i) out.push_back(widener.Next());
  return out;
}

TEST(MaskInterleavingTest, NarrowSamplesAreWidenedFromTheHighBits) {
  EXPECT_EQ(Widened(1, {0xA0}, 4), (Samples{255, 0, 255, 0}));
  // 0x1B is 00 01 10 11 in pairs of bits; each value times 85 spans 0 to 255.
  EXPECT_EQ(Widened(2, {0x1B}, 4), (Samples{0, 85, 170, 255}));
  EXPECT_EQ(Widened(4, {0x5A, 0xF0}, 3), (Samples{85, 170, 255}));
  EXPECT_EQ(Widened(8, {7, 9}, 2), (Samples{7, 9}));
  // The depth alone makes this widener invalid; no sample is read through the null pointer.
  EXPECT_FALSE(SampleWidener(3, nullptr).valid());
}

// The colour's depth decides the result's: beside 16-bit colours an 8-bit mask sample gains a zero
// low byte, and beside 8-bit colours a 16-bit one keeps only its high byte.
TEST(MaskInterleavingTest, EachPixelGetsItsMaskSampleFirst) {
  struct Case {
    int color_bits, mask_bits;
    Samples color, mask, wanted;
  };
  // Two pixels of two components, in one row.
  const Case cases[] = {
      {8, 8, {1, 2, 3, 4}, {9, 8}, {9, 1, 2, 8, 3, 4}},
      {16, 16, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12}, {9, 10, 1, 2, 3, 4, 11, 12, 5, 6, 7, 8}},
      {16, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 11}, {9, 0, 1, 2, 3, 4, 11, 0, 5, 6, 7, 8}},
      {8, 16, {1, 2, 3, 4}, {9, 10, 11, 12}, {9, 1, 2, 11, 3, 4}},
      {8, 1, {1, 2, 3, 4}, {0x40}, {0, 1, 2, 255, 3, 4}},
      {4, 2, {0x12, 0x3F}, {0xC0}, {255, 17, 34, 0, 51, 255}},
  };
  for (const Case& test : cases) {
    // The extra byte must still hold 0xEE after the call.
    Samples out(test.wanted.size() + 1, 0xEE);
    IEInterleaveMaskAndColor(out.data(), test.color.data(), test.mask.data(), test.color_bits,
                             test.mask_bits, 2, 1, 2);
    EXPECT_EQ(out.back(), 0xEE) << "wrote beyond the row";
    out.pop_back();
    EXPECT_EQ(out, test.wanted) << test.color_bits << " " << test.mask_bits;
    // Three samples for each of two pixels: 12 bytes at 16 bits, 6 at 8.
    EXPECT_EQ(InterleavedDepth(test.color_bits, test.mask_bits) * 3 * 2 / 8, out.size());
  }
}

TEST(MaskInterleavingTest, EveryRowOfNarrowSamplesBeginsOnAByte) {
  // Three gray pixels of one bit in each of two rows, and a 4-bit mask.
  const Samples color = {0xA0, 0x40}, mask = {0xF0, 0x00, 0x0F, 0xF0};
  Samples out(12);
  IEInterleaveMaskAndColor(out.data(), color.data(), mask.data(), 1, 4, 3, 2, 1);
  // Row one's colour bits 101 and mask nibbles F, 0, 0 leave padding that must be skipped; row two
  // starts afresh at 0x40 and 0x0F.
  EXPECT_EQ(out, (Samples{255, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0}));
}

}  // namespace
}  // namespace zolf
