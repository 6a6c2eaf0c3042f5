// The bands of images whose colours their soft mask premultiplied.

#include "render/images/prematted_iterator.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolf {
namespace {

using Samples = std::vector<uint8_t>;

// Rows of `row_bytes` each, of which only the first `rows` exist.
class FixedRows final : public vexel::ImageRows {
 public:
  FixedRows(Samples data, size_t row_bytes, int width, int rows)
      : ImageRows(width, rows), data_(std::move(data)), row_bytes_(row_bytes), rows_(rows) {}
  const uint8_t* Row(int y) override {
    asked.push_back(y);
    return y < rows_ ? &data_[y * row_bytes_] : nullptr;
  }
  std::vector<int> asked;

 private:
  Samples data_;
  size_t row_bytes_;
  int rows_;
};

using Source = CosPremattedVirtualImageIterator::Source;

Samples Bytes(const PremattedBand& band) { return {band.samples.begin(), band.samples.end()}; }

TEST(PremattedIteratorTest, BandsComeMaskFirstAtTheInterleavedDepth) {
  // Three rows of two gray pixels. A row of 16-bit colours is 4 bytes, so a budget of 8 bytes
  // makes bands of two rows.
  const auto colors = MakeRef<FixedRows>(Samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4, 2, 3);
  const auto mask = MakeRef<FixedRows>(Samples{20, 21, 22, 23, 24, 25}, 2, 2, 3);
  CosPremattedVirtualImageIterator bands({colors, 16, 1}, {mask, 8, 1}, 2, 3, 8);
  EXPECT_EQ(bands.result_bits(), 16);
  EXPECT_EQ(bands.result_components(), 2);

  std::optional<PremattedBand> band = bands.GetNextTile();
  ASSERT_TRUE(band);
  EXPECT_EQ(std::make_pair(band->y0, band->y1), std::make_pair(0, 2));
  EXPECT_EQ(band->row_bytes, 8u);
  EXPECT_EQ(Bytes(*band), (Samples{20, 0, 1, 2, 21, 0, 3, 4, 22, 0, 5, 6, 23, 0, 7, 8}));
  band = bands.GetNextTile();
  ASSERT_TRUE(band);
  EXPECT_EQ(std::make_pair(band->y0, band->y1), std::make_pair(2, 3));
  EXPECT_EQ(Bytes(*band), (Samples{24, 0, 9, 10, 25, 0, 11, 12}));
  EXPECT_FALSE(bands.GetNextTile());
  EXPECT_EQ(bands.last_error(), kNoError);
  EXPECT_EQ(colors->asked, (std::vector<int>{0, 1, 2}));

  // Narrow masks are widened to bytes, as are the samples of colours of 8 bits with them.
  const auto rgb = MakeRef<FixedRows>(Samples{1, 2, 3, 4, 5, 6}, 6, 2, 1);
  const auto narrow = MakeRef<FixedRows>(Samples{0x70}, 1, 2, 1);
  CosPremattedVirtualImageIterator wide({rgb, 8, 3}, {narrow, 2, 1}, 2, 1, 1);
  band = wide.GetNextTile();
  ASSERT_TRUE(band);
  EXPECT_EQ(Bytes(*band), (Samples{85, 1, 2, 3, 255, 4, 5, 6}));
}

TEST(PremattedIteratorTest, BandsEndWhereEitherSourceEnds) {
  // The mask has one row of the two, and then none.
  const auto colors = MakeRef<FixedRows>(Samples{1, 2, 3, 4}, 2, 2, 2);
  const auto mask = MakeRef<FixedRows>(Samples{9, 9}, 2, 2, 1);
  CosPremattedVirtualImageIterator bands({colors, 8, 1}, {mask, 8, 1}, 2, 2, 1 << 20);
  std::optional<PremattedBand> band = bands.GetNextTile();
  ASSERT_TRUE(band);
  EXPECT_EQ(std::make_pair(band->y0, band->y1), std::make_pair(0, 1));
  EXPECT_FALSE(bands.GetNextTile());

  const auto none = MakeRef<FixedRows>(Samples{}, 2, 2, 0);
  CosPremattedVirtualImageIterator empty({colors, 8, 1}, {none, 8, 1}, 2, 2, 1 << 20);
  EXPECT_FALSE(empty.GetNextTile());
  EXPECT_EQ(empty.last_error(), kErrImageDataShort);
}

TEST(PremattedIteratorTest, RowsTooLargeForTheBandsAreRefused) {
  const auto rows = MakeRef<FixedRows>(Samples{}, 0, 1 << 24, 0);
  // 2^24 pixels of 8 colours of 16 bits: 2^31 bits in a row.
  const auto make = [&](int components) {
    CosPremattedVirtualImageIterator({rows, 16, components}, {rows, 8, 1}, 1 << 24, 1, 1 << 20);
  };
  EXPECT_EQ(Try([&] { make(8); }), kErrBadParameter);
  // With 7 the row fits, and a row larger than the budget is still a band.
  EXPECT_EQ(Try([&] { make(7); }), kNoError);
}

}  // namespace
}  // namespace zolf
