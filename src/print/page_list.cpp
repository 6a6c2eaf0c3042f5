/*
 * Expands page ranges into a flat array of slots, a fixed number to a sheet, and walks it with one
 * current position. The two factories fill the slots, pad the last sheet with blanks and end in
 * Finish, which puts the position on the first page. Advance, SeekSheet and Rewind then move it
 * past blanks. The functions at the end read a finished list to plan page loading and to compare
 * page boxes.
 */
#include "print/page_list.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "document/pages/page.h"
#include "runtime/limits.h"
#include "zolf/page.h"

namespace zolf::print {
namespace {

bool IsOdd(int32_t page) { return page % 2 == 1; }  // a negative odd index counts as not odd

// Treats every kind but the odd one as even, so callers must first know that the range has a
// parity.
bool WrongParity(int32_t kind, int32_t page) {
  return kind == kPDPrintOddIndices ? !IsOdd(page) : IsOdd(page);
}

// Five pages at two to a sheet give (5 + 1) / 2 * 2 = 6 slots. The sum is made in 64 bits before
// it is narrowed.
int32_t RoundUpToSheets(int64_t count, int32_t per_sheet) {
  return static_cast<int32_t>((count + per_sheet - 1) / per_sheet * per_sheet);
}

}  // namespace

// Only the two outer ends are adjusted; with one range both belong to it, so {0, -1} in a document
// of 10 pages becomes {0, 9}.
void ClampRangesToDocument(std::span<PDPrintPageRange> ranges, int32_t page_count) {
  if (ranges.empty()) return;
  PDPrintPageRange& last = ranges.back();
  if (last.lastPage < 0 || last.lastPage >= page_count) last.lastPage = page_count - 1;
  PDPrintPageRange& first = ranges.front();
  if (first.firstPage < 0 || first.firstPage >= page_count) first.firstPage = 0;
}

Vector<PDPrintPageRange> NormalizeRanges(std::span<const PDPrintPageRange> ranges) {
  Vector<PDPrintPageRange> out;
  for (PDPrintPageRange range : ranges) {
    const bool parity = range.kind == kPDPrintEvenIndices || range.kind == kPDPrintOddIndices;
    if (parity && range.firstPage == range.lastPage) {
      if (WrongParity(range.kind, range.firstPage)) continue;
    } else if (parity) {
      // Both ends move inward, whichever way the range runs: odd indices 2 to 8 become 3 to 7, and
      // 8 to 2 become 7 to 3. Two or more neighbouring indices from 0 up include one of either
      // parity, so the ends can meet but not cross.
      const int32_t direction = range.firstPage <= range.lastPage ? 1 : -1;
      if (WrongParity(range.kind, range.firstPage)) range.firstPage += direction;
      if (WrongParity(range.kind, range.lastPage)) range.lastPage -= direction;
    }
    out.push_back(range);
  }
  return out;
}

PageList PageList::FromRange(int32_t first, int32_t last, int32_t step, int32_t slots_per_sheet) {
  PageList list;
  list.slots_per_sheet_ = std::max(slots_per_sheet, 1);
  const int32_t size = step == 0 ? 1 : std::abs(step);
  const int32_t kind =
      size == 2 ? (IsOdd(first) ? kPDPrintOddIndices : kPDPrintEvenIndices) : kPDPrintAllPages;
  list.ranges_.push_back({first, last, kind});
  // The direction comes from the two ends, and the sign of `step` is dropped. From 10 to 1 by 3
  // the walk is -3 and the count -9 / -3 + 1 = 4: pages 10, 7, 4, 1.
  const int64_t walk = first > last ? -size : size;
  const int64_t count = (static_cast<int64_t>(last) - first) / walk + 1;
  if (count >= 1 && count <= limits::kPrintListSlots) {
    // The last page reached may fall short of `last`, so the bounds are taken from it: 9 to 1 by 5
    // gives 9 and 4, and the lowest is 4.
    const int64_t end = first + (count - 1) * walk;
    list.lowest_ = static_cast<int32_t>(std::min<int64_t>(first, end));
    list.highest_ = static_cast<int32_t>(std::max<int64_t>(first, end));
    list.slots_.assign(static_cast<size_t>(RoundUpToSheets(count, list.slots_per_sheet_)), kBlank);
    for (int64_t i = 0; i < count; ++i) list.slots_[i] = static_cast<int32_t>(first + i * walk);
    list.page_count_ = static_cast<int32_t>(count);
  }
  list.Finish(list.page_count_);
  return list;
}

PageList PageList::FromRanges(std::span<const PDPrintPageRange> ranges, int32_t slots_per_sheet,
                              bool reverse) {
  PageList list;
  list.slots_per_sheet_ = std::max(slots_per_sheet, 1);
  list.ranges_ = NormalizeRanges(ranges);
  struct Span {
    int32_t lower, upper, step;
    bool descending;
  };
  Vector<Span> spans;
  int64_t count = 0;
  for (const PDPrintPageRange& range : list.ranges_) {
    Span span{std::min(range.firstPage, range.lastPage), std::max(range.firstPage, range.lastPage),
              range.kind == kPDPrintAllPages ? 1 : 2, range.firstPage > range.lastPage};
    if (range.kind == kPDPrintOddIndices && !IsOdd(span.lower)) ++span.lower;
    if (range.kind == kPDPrintEvenIndices && IsOdd(span.lower)) ++span.lower;
    if (span.lower < 0 || span.lower > span.upper) continue;
    // Brings the upper end onto the step, since a descending span counts down from it: 3 to 8 by 2
    // ends at 7.
    span.upper -= (span.upper - span.lower) % span.step;
    count += (span.upper - span.lower) / span.step + 1;
    // Stops before the slots are allocated; the test below then gives up the whole list, not just
    // this range.
    if (count > limits::kPrintListSlots) break;
    list.lowest_ = std::min(list.lowest_, span.lower);
    list.highest_ = std::max(list.highest_, span.upper);
    spans.push_back(span);
  }
  if (spans.empty() || count > limits::kPrintListSlots) {
    // Earlier spans may already have moved the bounds, so they go back to those of a list without
    // pages.
    list.lowest_ = INT32_MAX;
    list.highest_ = 0;
    list.Finish(0);
    return list;
  }
  list.slots_.assign(static_cast<size_t>(RoundUpToSheets(count, list.slots_per_sheet_)), kBlank);
  size_t at = 0;
  for (const Span& span : spans) {
    // Counted, so that a range ending at the largest index does not step past it.
    const int32_t pages = (span.upper - span.lower) / span.step + 1;
    for (int32_t i = 0; i < pages; ++i) {
      const int32_t offset = i * span.step;
      list.slots_[at++] = span.descending ? span.upper - offset : span.lower + offset;
    }
  }
  list.page_count_ = static_cast<int32_t>(count);
  if (reverse) {
    // Whole sheets change places while the slots within each keep their order: at two to a sheet,
    // 0 1 2 3 4 blank becomes 4 blank 2 3 0 1. This needs a slot count that is a multiple of the
    // sheet size, and it can leave blanks in the middle of the list.
    const int32_t s = list.slots_per_sheet_, n = list.slot_count();
    Vector<int32_t> reversed(list.slots_.size());
    for (int32_t g = 0; g < n; g += s)
      for (int32_t k = 0; k < s; ++k) reversed[n - s - g + k] = list.slots_[g + k];
    list.slots_ = std::move(reversed);
  }
  list.Finish(list.page_count_);
  return list;
}

// A list without a page holds one slot with page 0, which the job's validity test refuses.
void PageList::Finish(int32_t count) {
  if (count < 1) {
    slots_.assign(1, 0);
    slots_per_sheet_ = 1;
    page_count_ = 1;
  }
  current_ = 0;
  SkipBlanks();
}

// Blanks before `at` do not count, so a page can be first on its sheet without being in its first
// slot.
bool PageList::IsFirstOnSheet(int32_t at) const {
  for (int32_t i = at - at % slots_per_sheet_; i < at; ++i)
    if (slot(i) != kBlank) return false;
  return true;
}

// Looks only past `at`, so trailing blanks do not hide the last page.
bool PageList::IsLastPage(int32_t at) const {
  for (int32_t i = at + 1; i < slot_count(); ++i)
    if (slot(i) != kBlank) return false;
  return true;
}

bool PageList::IsLastOnSheet(int32_t at) const {
  for (int32_t j = at + 1; j < slot_count(); ++j) {
    if (j % slots_per_sheet_ == 0) return true;
    if (slot(j) != kBlank) return false;
  }
  return true;
}

// The test for a last page comes first and keeps the position inside the list; false means that it
// rests on a blank.
bool PageList::SkipBlanks() {
  while (!IsLastPage(current_) && CurrentPage() == kBlank) ++current_;
  return CurrentPage() != kBlank;
}

bool PageList::Advance() {
  // On the last page the position stays where it is, even when padding follows.
  if (IsLastPage(current_)) return false;
  ++current_;
  return SkipBlanks();
}

// An index out of range leaves the position alone. The search does not stop at the sheet's end;
// the padding is always less than a sheet, so each sheet holds a page to stop at.
bool PageList::SeekSheet(int32_t k) {
  if (k < 0 || k >= sheet_count()) return false;
  current_ = k * slots_per_sheet_;
  while (CurrentPage() == kBlank && !IsLastPage(current_)) ++current_;
  return CurrentPage() != kBlank;
}

void PageList::Rewind() {
  current_ = 0;
  SkipBlanks();
}

// Blanks are passed over, and a repeated or descending page breaks the run.
bool PageList::IsContiguous() const {
  int32_t previous = -1;
  for (int32_t page : slots_) {
    if (page == kBlank) continue;
    if (previous >= 0 && page != previous + 1) return false;
    previous = page;
  }
  return true;
}

Vector<std::pair<int32_t, int32_t>> ReadAheadRuns(const PageList& list, int32_t document_pages) {
  Vector<std::pair<int32_t, int32_t>> runs;
  if (!list.Valid()) return runs;
  // A list of more than half the document becomes one run over its bounds, which may take in pages
  // that the list leaves out.
  if (list.page_count() > document_pages / 2) {
    runs.emplace_back(list.lowest_page(), list.highest_page() - list.lowest_page() + 1);
    return runs;
  }
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    const int32_t page = list.slot(i);
    if (page < 0) continue;
    // Only ascending neighbours join: 4 5 6 9 gives (4, 3) and (9, 1), while 6 5 4 gives three
    // runs of one page.
    if (!runs.empty() && runs.back().first + runs.back().second == page) {
      ++runs.back().second;
    } else {
      runs.emplace_back(page, 1);
    }
  }
  return runs;
}

// Compares all four sides exactly, so boxes of equal size at different origins count as different.
bool PagesAreUniformSize(const PageList& list, PDDoc doc) {
  if (!doc || list.slot_count() == 0) return true;
  std::optional<KSFloatRect> first;
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    if (list.slot(i) == PageList::kBlank) continue;
    KSFloatRect box;
    {
      // The inner block destroys the page object once its box is read, so only one is alive at a
      // time.
      const SmartPDPage page(doc, list.slot(i));
      PDPageGetCropBoxInUserUnits(page, &box);
    }
    if (!first) {
      first = box;
    } else if (box.left != first->left || box.right != first->right ||
               box.bottom != first->bottom || box.top != first->top) {
      return false;
    }
  }
  return true;
}

}  // namespace zolf::print
