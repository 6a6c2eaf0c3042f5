/*
 * Checks how page ranges become a list of slots grouped into sheets, and how that list is walked.
 * Slots shows the raw layout, blanks included, while Walk goes through the list's own cursor, so
 * comparing the two shows what the cursor skips. The last test turns lists into runs of pages to
 * read ahead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "print/page_list.h"

namespace zolf::test {
namespace {

using print::PageList;

// Reads by index and leaves the cursor alone; a blank slot appears as -1.
std::vector<int32_t> Slots(const PageList& list) {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < list.slot_count(); ++i) slots.push_back(list.slot(i));
  return slots;
}

// Takes the list by value, so the caller's cursor stays where it was. The page is read before the
// first Advance, since Rewind already stands on a page; blanks are not visited.
std::vector<int32_t> Walk(PageList list) {
  std::vector<int32_t> pages;
  list.Rewind();
  do pages.push_back(list.CurrentPage());
  while (list.Advance());
  return pages;
}

TEST(PrintPageList, RangesOfEachKind) {
  struct Case {
    std::vector<PDPrintPageRange> ranges;
    std::vector<int32_t> slots;
  };
  // Even and odd refer to the zero-based index, not to the place within the range: 5 down to 0
  // with even indices starts at 4.
  const Case cases[] = {
      {{{0, 4, kPDPrintAllPages}}, {0, 1, 2, 3, 4}},
      {{{0, 4, kPDPrintEvenIndices}}, {0, 2, 4}},
      {{{0, 4, kPDPrintOddIndices}}, {1, 3}},
      {{{4, 0, kPDPrintAllPages}}, {4, 3, 2, 1, 0}},
      {{{5, 0, kPDPrintEvenIndices}}, {4, 2, 0}},
      {{{5, 0, kPDPrintOddIndices}}, {5, 3, 1}},
      {{{3, 3, kPDPrintOddIndices}}, {3}},
      {{{0, 1, kPDPrintAllPages}, {5, 6, kPDPrintAllPages}}, {0, 1, 5, 6}},
  };
  for (const Case& c : cases) {
    const PageList list = PageList::FromRanges(c.ranges, 1, false);
    EXPECT_EQ(Slots(list), c.slots);
    EXPECT_EQ(Walk(list), c.slots);
  }
  // Picks the two-range case by its position, so a case inserted before it changes what is tested.
  // The gap between 1 and 5 makes it non-contiguous.
  const PageList two = PageList::FromRanges(cases[7].ranges, 1, false);
  EXPECT_EQ(two.lowest_page(), 0);
  EXPECT_EQ(two.highest_page(), 6);
  EXPECT_FALSE(two.IsContiguous());
}

TEST(PrintPageList, NoValidPageIsRefusedByTheValidityTest) {
  const PDPrintPageRange dropped[] = {{3, 3, kPDPrintEvenIndices}};
  const PDPrintPageRange negative[] = {{-2, -1, kPDPrintAllPages}};
  for (auto ranges :
       {std::span<const PDPrintPageRange>(dropped), std::span<const PDPrintPageRange>(negative),
        std::span<const PDPrintPageRange>()}) {
    // A list left without pages still has one slot holding 0, the same as a list of just the first
    // page, so only Valid tells them apart.
    const PageList list = PageList::FromRanges(ranges, 1, false);
    EXPECT_EQ(Slots(list), std::vector<int32_t>{0});
    EXPECT_FALSE(list.Valid());
  }
}

// Ranges that end at the top of the index range are walked without running past it.
TEST(PrintPageList, RangesAtTheLargestIndex) {
  // The top index is odd, so the odd kind keeps it. Stepping a signed index beyond it would be
  // undefined behaviour.
  constexpr int32_t kTop = INT32_MAX;
  const struct {
    PDPrintPageRange range;
    std::vector<int32_t> slots;
  } cases[] = {
      {{kTop - 1, kTop, kPDPrintAllPages}, {kTop - 1, kTop}},
      {{kTop, kTop - 1, kPDPrintAllPages}, {kTop, kTop - 1}},
      {{kTop - 4, kTop, kPDPrintOddIndices}, {kTop - 4, kTop - 2, kTop}},
      {{kTop - 2, kTop, 0}, {kTop - 2, kTop}},
  };
  for (const auto& c : cases) {
    // The leading range puts page 0 first, so the range at the top is also tested as a later one.
    const PDPrintPageRange ranges[] = {{0, 0, kPDPrintAllPages}, c.range};
    std::vector<int32_t> slots = {0};
    slots.insert(slots.end(), c.slots.begin(), c.slots.end());
    const PageList list = PageList::FromRanges(ranges, 1, false);
    EXPECT_EQ(Slots(list), slots);
    EXPECT_EQ(list.highest_page(), kTop);
  }
}

TEST(PrintPageList, ReverseKeepsSlotsWithinASheet) {
  const PDPrintPageRange ranges[] = {{0, 2, kPDPrintAllPages}};
  EXPECT_EQ(Slots(PageList::FromRanges(ranges, 1, true)), (std::vector<int32_t>{2, 1, 0}));
  const PDPrintPageRange four[] = {{0, 3, kPDPrintAllPages}};
  // The sheets 0 1 and 2 3 change places, but each keeps its own order, giving 2 3 0 1.
  EXPECT_EQ(Slots(PageList::FromRanges(four, 2, true)), (std::vector<int32_t>{2, 3, 0, 1}));
}

TEST(PrintPageList, BlanksAndSheets) {
  const PDPrintPageRange ranges[] = {{0, 2, kPDPrintAllPages}};
  PageList list = PageList::FromRanges(ranges, 2, false);  // 0 1 | 2 -
  EXPECT_EQ(Slots(list), (std::vector<int32_t>{0, 1, 2, -1}));
  // Page 2 counts as the last although a blank slot follows it.
  EXPECT_TRUE(list.IsLastPage(2));
  EXPECT_TRUE(list.IsLastOnSheet(1));
  EXPECT_FALSE(list.IsLastOnSheet(0));
  // Sheets count from 0: sheet 1 starts at page 2, and there is no sheet 2 to seek.
  EXPECT_TRUE(list.SeekSheet(1));
  EXPECT_EQ(list.CurrentPage(), 2);
  EXPECT_FALSE(list.SeekSheet(2));
  EXPECT_EQ(Walk(list), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(PageList::FromRange(3, 5, 1, 1).IsContiguous());
  EXPECT_EQ(Slots(PageList::FromRange(6, 0, 2, 1)), (std::vector<int32_t>{6, 4, 2, 0}));
}

TEST(PrintPageList, ReadAheadRuns) {
  using Runs = std::vector<std::pair<int32_t, int32_t>>;
  auto runs = [](const PageList& list, int32_t pages) {
    const auto got = print::ReadAheadRuns(list, pages);
    return Runs(got.begin(), got.end());
  };
  // The ranges 5 to 6 and 7 join into one run of three, because runs follow the pages and not the
  // ranges; 1 and 0 descend and stay apart. Each pair is a first page and a count, so the single
  // span {0, 10} also takes in page 8, which no range names.
  const std::vector<PDPrintPageRange> scattered = {{2, 4, kPDPrintAllPages},
                                                   {9, 9, kPDPrintAllPages},
                                                   {5, 6, kPDPrintAllPages},
                                                   {7, 7, kPDPrintAllPages},
                                                   {1, 0, kPDPrintAllPages}};
  // Nine pages, at most half the document: each ascending run in the list's order.
  EXPECT_EQ(runs(PageList::FromRanges(scattered, 1, false), 18),
            (Runs{{2, 3}, {9, 1}, {5, 3}, {1, 1}, {0, 1}}));
  // More than half: the one span from the lowest page to the highest.
  EXPECT_EQ(runs(PageList::FromRanges(scattered, 1, false), 17), (Runs{{0, 10}}));
  // All five pages are over half the document, so the descending order is lost in one span from 0.
  EXPECT_EQ(runs(PageList::FromRange(4, 0, 1, 1), 5), (Runs{{0, 5}}));
}

}  // namespace
}  // namespace zolf::test
