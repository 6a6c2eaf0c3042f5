// Groups of words taken as one line or column.

#include "words/order/line_groups.h"
#include "words/fixtures.h"
#include "words/word.h"

namespace zolf::test {
namespace {

using words::Box;
using words::LineGroup;
using words::LineGroupChain;

using LineGroups = WordsTest;

// Boxes read left, top, right, bottom with y growing upward, so top exceeds bottom. Groups keep
// pointers to words, so the returned word has to sit in a local that outlives its use in a group.
_t_PDWord WordAt(const Box& box, uint16_t attributes = 0) {
  _t_PDWord word;
  word.box = box;
  word.attributes = attributes;
  return word;
}

TEST_F(LineGroups, RoomDoublesAndThenGrowsByFifty) {
  LineGroupChain chain;
  // Asking for 64 yields room for 20, while the request for 4 further down is met exactly.
  LineGroup& group = chain.Append(64);
  EXPECT_EQ(group.capacity, 20u);
  _t_PDWord word = WordAt({0, 10, 5, 0});
  // Room grows on the add that fills it, not on the one after: at 19 words it is still 20, the
  // 20th makes it 40, the 40th 90 and the 90th 140.
  const std::pair<size_t, uint32_t> kGrowth[] = {{19, 20}, {20, 40}, {40, 90}, {90, 140}};
  // One group runs through all the rows, so the counts must ascend. The same word is added over
  // and over, as duplicates are kept.
  for (const auto& [count, capacity] : kGrowth) {
    while (group.words.size() < count) words::AddToLineGroup(group, &word);
    EXPECT_EQ(group.capacity, capacity) << count;
  }
  EXPECT_EQ(chain.Append(4).capacity, 4u);
  EXPECT_EQ(chain.first()->next->capacity, 4u);
}

// The second word tells a line from a column; the first gives the box, and every later word
// widens it.
TEST_F(LineGroups, TheSecondWordDecidesTheOrientation) {
  // The first word is 20 wide and 10 high. In the fourth case the second word is 25 wide and 20 of
  // that lies past the right edge at 120; in the fifth it is 24 high with 20 below the bottom at
  // 100.
  const Box first = {100, 110, 120, 100};
  const struct {
    Box second;
    uint16_t orientation;
  } kCases[] = {
      {{121, 110, 130, 100}, words::kLineHorizontal},  // beside it
      {{100, 99, 120, 90}, words::kLineVertical},      // under it
      {{60, 99, 79, 90}, words::kLineUndecided},       // under it, but far back
      {{115, 112, 140, 98}, words::kLineHorizontal},   // mostly past its right
      {{100, 104, 110, 80}, words::kLineVertical},     // mostly below its bottom
      {{101, 109, 119, 101}, words::kLineUndecided},   // on top of it
  };
  for (const auto& [second, orientation] : kCases) {
    LineGroupChain chain;
    LineGroup& group = chain.Append(2);
    // The third word lies further right and lower than every second word, so right and bottom must
    // come from it, while its top of 5 can't raise the group's.
    _t_PDWord a = WordAt(first), b = WordAt(second), c = WordAt({300, 5, 310, -5});
    words::AddToLineGroup(group, &a);
    words::AddToLineGroup(group, &b);
    EXPECT_EQ(group.orientation, orientation) << second.left << " " << second.top;
    words::AddToLineGroup(group, &c);
    EXPECT_EQ(group.orientation, orientation);
    EXPECT_EQ(group.box.right, 310);
    EXPECT_EQ(group.box.bottom, -5);
    EXPECT_EQ(group.box.top, std::max(110.f, second.top));
  }
}

TEST_F(LineGroups, AGroupInsideAnotherMergesIntoIt) {
  LineGroupChain chain;
  LineGroup& a = chain.Append(1);
  LineGroup& b = chain.Append(1);
  LineGroup& c = chain.Append(1);
  _t_PDWord wide = WordAt({0, 20, 100, 0}), inside = WordAt({10, 15, 20, 5}),
            apart = WordAt({200, 20, 220, 0});
  words::AddToLineGroup(a, &wide);
  words::AddToLineGroup(b, &inside);
  // Added twice to show that a merge carries over each entry, duplicates included: 1 + 2 gives 3
  // words.
  words::AddToLineGroup(b, &inside);
  words::AddToLineGroup(c, &apart);
  EXPECT_FALSE(words::MergeLineGroups(&a, nullptr));
  EXPECT_FALSE(words::MergeLineGroups(&a, &a));
  EXPECT_FALSE(words::MergeLineGroups(&b, &c));  // neither box holds the other
  // The box of a holds that of b, so only the orientation can refuse this merge; once it is put
  // back, the same call succeeds.
  b.orientation = words::kLineHorizontal;
  EXPECT_FALSE(words::MergeLineGroups(&a, &b));  // orientations differ
  b.orientation = words::kLineUndecided;
  const uint32_t capacity = a.capacity;
  ASSERT_TRUE(words::MergeLineGroups(&a, &b));
  EXPECT_EQ(a.words.size(), 3u);
  EXPECT_EQ(a.words[2], &inside);
  // A merge adds just the number of words taken over, not the doubling or fifty of a single add.
  EXPECT_EQ(a.capacity, capacity + 2);
  // The merged group leaves the chain, so a now links straight to c.
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(a.box.right, 100);
}

// From version 3 the first word tells the orientation and whether the group reads backwards;
// before it, the fonts of the words do.
TEST_F(LineGroups, TheFinderVersionChoosesHowTheDirectionIsDecided) {
  Show("(ab)Tj");
  const PDWordFinder late = PDDocGetWordFinder(doc_, 3);
  const struct {
    uint16_t attributes, attributes2, attributes3, orientation, decided;
  } kLate[] = {
      {0, 0, 0, words::kLineUndecided, words::kLineHorizontal},
      {kPDWordVertical, 0, 0, words::kLineUndecided, words::kLineVertical},
      {kPDWordVertical, kPDWordReversed, 0, words::kLineUndecided, 0x12},
      {0, 0, kPDWordRightToLeft, words::kLineVertical, 0x12},
      {0, kPDWordReversed, kPDWordRightToLeft, words::kLineHorizontal, words::kLineHorizontal},
  };
  // In the fourth row the group starts vertical and ends as the third does, though its word lacks
  // kPDWordVertical: the orientation already set counts. In the fifth, reversed and right-to-left
  // together leave plain horizontal.
  for (const auto& [attributes, attributes2, attributes3, orientation, decided] : kLate) {
    LineGroupChain chain;
    LineGroup& group = chain.Append(1);
    _t_PDWord word = WordAt({0, 10, 10, 0}, attributes);
    word.attributes2 = attributes2;
    word.attributes3 = attributes3;
    words::AddToLineGroup(group, &word);
    group.orientation = orientation;
    words::DecideLineDirection(late, group);
    EXPECT_EQ(group.orientation, decided) << attributes << " " << attributes2;
  }

  const struct {
    const char* content;
    const char* encoding;
    uint16_t decided;
  } kEarly[] = {
      {"(ab)Tj", "Identity-H", words::kLineHorizontal},
      {"/C 10 Tf <0061>Tj", "Identity-H", words::kLineUndecided},
      {"/C 10 Tf <0061>Tj", "Identity-V", words::kLineVertical},
      {"(ab)Tj 0 -30 Td /C 10 Tf <0061>Tj", "Identity-V", words::kLineVertical},
  };
  for (const auto& [content, encoding, decided] : kEarly) {
    Show(content, CidFont(encoding));
    // Show replaces the document, so the finder has to be fetched anew for each row.
    const PDWordFinder early = PDDocGetWordFinder(doc_, 1);
    const HeldWords held(early, 0);
    ASSERT_GE(held.count(), 1) << content;
    LineGroupChain chain;
    LineGroup& group = chain.Append(4);
    for (int32_t i = 0; i < held.count(); ++i) words::AddToLineGroup(group, &held[i]);
    // Adding a second word may already have set an orientation, as in the last row, where one word
    // lies 30 under the other. Clearing it leaves the fonts to decide.
    group.orientation = words::kLineUndecided;
    words::DecideLineDirection(early, group);
    EXPECT_EQ(group.orientation, decided) << content << " " << encoding;
  }
}

}  // namespace
}  // namespace zolf::test
