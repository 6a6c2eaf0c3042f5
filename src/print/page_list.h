// The page list of a print job: slots holding zero-based page indices or blanks, grouped into
// sheets, with a cursor; built from the client's page ranges.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

class PageList {
 public:
  static constexpr int32_t kBlank = -1;

  // One range walked by `step` (0 counts as 1), downwards when first is above last.
  static PageList FromRange(int32_t first, int32_t last, int32_t step, int32_t slots_per_sheet);
  // The client's ranges, normalised, in their order; reversed sheet by sheet when asked.
  static PageList FromRanges(std::span<const PDPrintPageRange> ranges, int32_t slots_per_sheet,
                             bool reverse);

  int32_t slot_count() const { return static_cast<int32_t>(slots_.size()); }
  int32_t slot(int32_t index) const { return slots_[static_cast<size_t>(index)]; }
  int32_t slots_per_sheet() const { return slots_per_sheet_; }
  int32_t lowest_page() const { return lowest_; }
  int32_t highest_page() const { return highest_; }
  int32_t page_count() const { return page_count_; }
  int32_t sheet_count() const { return slot_count() / slots_per_sheet_; }
  const Vector<PDPrintPageRange>& ranges() const { return ranges_; }
  // Whether the job may print it: some range held a page.
  bool Valid() const { return lowest_ <= highest_; }

  int32_t current() const { return current_; }
  int32_t CurrentPage() const { return slot(current_); }
  bool IsFirstOnSheet(int32_t slot) const;
  bool IsLastPage(int32_t slot) const;
  bool IsLastOnSheet(int32_t slot) const;
  // Moves forward over blanks, stopping at the last page; whether the slot holds a page.
  bool SkipBlanks();
  // To the next page; false at the last page.
  bool Advance();
  // To sheet k's first page; false when there is no such sheet or it holds no page.
  bool SeekSheet(int32_t k);
  // The cursor on the first page.
  void Rewind();
  // Whether the pages are consecutive and ascending.
  bool IsContiguous() const;

 private:
  Vector<int32_t> slots_;
  Vector<PDPrintPageRange> ranges_;
  int32_t slots_per_sheet_ = 1;
  int32_t lowest_ = INT32_MAX;
  int32_t highest_ = 0;
  int32_t page_count_ = 0;
  int32_t current_ = 0;

  void Finish(int32_t count);
};

// The read-ahead a print of `list` asks of a document of `document_pages` pages, as (first page,
// count) runs: when the list holds at most half the document, each run of consecutive ascending
// pages in its order; otherwise the one span from its lowest page to its highest.
Vector<std::pair<int32_t, int32_t>> ReadAheadRuns(const PageList& list, int32_t document_pages);

// Whether every page of the list has the crop box of its first page, exactly.
bool PagesAreUniformSize(const PageList& list, PDDoc doc);

// Drops single-page records of the wrong parity and narrows even and odd ranges to eligible
// ends.
Vector<PDPrintPageRange> NormalizeRanges(std::span<const PDPrintPageRange> ranges);

// Clamps the ranges, in their own array, to a document of `page_count` pages: the last range
// ends at the last page when its end is negative ("to the end") or beyond it, and the first
// range starts at the first page when its start is negative or beyond the last.
void ClampRangesToDocument(std::span<PDPrintPageRange> ranges, int32_t page_count);

}  // namespace zolf::print
