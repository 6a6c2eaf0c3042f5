#include <gtest/gtest.h>

#include <vector>

#include "words/find/find_word.h"

namespace zolf::test {
namespace {

using words::CharRecord;
using words::OffsetRange;

// The ranges of a word whose glyphs have these offsets and code lengths, in record order.
std::vector<std::pair<int, int>> RangesOf(const std::vector<std::pair<uint16_t, uint8_t>>& glyphs) {
  std::vector<CharRecord> records;
  for (const auto& [offset, code_bytes] : glyphs) {
    records.push_back({.type = 0, .byte = 'a', .offset = offset, .code_bytes = code_bytes});
  }
  _t_PDWord word;
  word.records = records;
  word.attributes2 = kPDWordIrregularOffsets;
  words::WordStore store;
  const PDFindWord found = MakeFindWord(word, nullptr, false, store);
  EXPECT_EQ(PDFindWordGetFirstOffset(&found), found.ranges[0].first);
  std::vector<std::pair<int, int>> ranges;
  for (const OffsetRange range : found.ranges) ranges.emplace_back(range.first, range.last);
  return ranges;
}

TEST(FindWord, RangesGrowAtTheirEndBeforeTheirStart) {
  using Ranges = std::vector<std::pair<int, int>>;
  // Touching ranges join the first; a range apart goes first among the others.
  EXPECT_EQ(RangesOf({{5, 3}, {8, 2}}), (Ranges{{5, 9}}));
  EXPECT_EQ(RangesOf({{5, 3}, {8, 2}, {3, 2}}), (Ranges{{3, 9}}));
  EXPECT_EQ(RangesOf({{5, 3}, {8, 2}, {3, 2}, {12, 1}, {20, 1}}),
            (Ranges{{3, 9}, {20, 20}, {12, 12}}));
  // 5 follows 1-4 and precedes 6-9: it joins 1-4, and the word still starts at 6.
  EXPECT_EQ(RangesOf({{6, 4}, {1, 4}, {5, 1}}), (Ranges{{6, 9}, {1, 5}}));
  // It ends inside the first range when no range ends just before it.
  EXPECT_EQ(RangesOf({{6, 4}, {1, 2}, {4, 3}}), (Ranges{{4, 9}, {1, 2}}));
}

}  // namespace
}  // namespace zolf::test
