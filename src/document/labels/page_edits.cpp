// Making labels follow their pages through insertions, deletions and moves.
#include <algorithm>

#include "document/document.h"
#include "document/labels/ranges.h"
#include "document/pages/page_errors.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

// Labels that cannot be read are left as they are.
template <typename Body>
void FollowPages(PDDoc doc, Body body) {
  const KSErrorCode error = Try([&] {
    if (doc->catalog.Has(atoms::PageLabels)) body();
  });
  if (IsPassingError(error)) Raise(error);
}

// From the last range down, each behind page `after` moves on by its own end and new start.
void ShiftRanges(PDDoc doc, int32_t after, int32_t count) {
  for (int32_t page = PDDocGetNumPages(doc) - 1; page >= 0;) {
    const std::optional<LabelRange> range = RangeHolding(doc, page);
    if (!range || range->first > page) break;
    if (range->first > std::max(after, 0)) {
      EndRange(doc, range->first);
      StartRange(doc, {range->first + count, range->label, range->dict});
    }
    page = range->first - 1;
  }
}

void DropRangesFrom(PDDoc doc, int32_t page) {
  for (int32_t removed = INT32_MAX;;) {
    const std::optional<LabelRange> range = RangeHolding(doc, INT32_MAX);
    // A tree that keeps the entry cannot be mended here.
    if (!range || range->first < page || range->first == removed) break;
    removed = range->first;
    RemoveLabelRange(doc, removed);
  }
}

// Takes pages `first` to `first + count - 1` out of the ranges, of which `page_count` are left.
void DropPages(PDDoc doc, int32_t first, int32_t count, int32_t page_count) {
  // The ranges as they were, with the deleted pages still counted.
  Vector<LabelRange> ranges;
  for (int32_t page = first;;) {
    const std::optional<LabelRange> range = RangeFrom(doc, page);
    if (!range || range->first < page || range->first == INT32_MAX) break;
    ranges.push_back(*range);
    page = range->first + 1;
  }
  const int32_t end = first + count;
  // A range that starts behind the last page has nothing to tell of.
  const auto end_range = [&](int32_t page) {
    page < page_count ? EndRange(doc, page) : RemoveLabelRange(doc, page);
  };
  for (size_t i = 0; i < ranges.size(); ++i) {
    const LabelRange& range = ranges[i];
    const int64_t last = i + 1 < ranges.size() ? ranges[i + 1].first : int64_t{page_count} + count;
    if (range.first >= end) {
      StartRange(doc, {range.first - count, range.label, range.dict});
      end_range(range.first);
    } else if (last > end) {
      // A range that counted from 1 starts again; any other keeps the numbers of its pages.
      const bool renumbered = range.label.style != atoms::None && range.label.start != 1;
      StartRange(doc, renumbered ? LabelRange{first, range.LabelAt(end), {}}
                                 : LabelRange{first, range.label, range.dict});
      if (range.first != first) end_range(range.first);
    } else {
      end_range(range.first);
    }
  }
  DropRangesFrom(doc, page_count);
}

// Takes out a tree that says no more than plain numbering, and tells of it. Returns whether
// labels are left.
bool KeepMeaningfulLabels(PDDoc doc) {
  if (!DropTrivialLabels(doc)) return true;
  Broadcast(kPDDocPageLabelDidChange, doc, 0, PDDocGetNumPages(doc) - 1);
  return false;
}

Label LabelAt(PDDoc doc, int32_t page) {
  return RangeHolding(doc, page).value_or(LabelRange()).LabelAt(page);
}

}  // namespace

void UpdateLabelsAfterInsertion(PDDoc doc, int32_t after, int32_t count) {
  FollowPages(doc, [&] { ShiftRanges(doc, after, count); });
}

void UpdateLabelsAfterDeletion(PDDoc doc, int32_t first, int32_t count) {
  FollowPages(doc, [&] {
    if (KeepMeaningfulLabels(doc)) DropPages(doc, first, count, PDDocGetNumPages(doc));
  });
}

// `to` is where the page now is.
void UpdateLabelsAfterMove(PDDoc doc, int32_t from, int32_t to) {
  FollowPages(doc, [&] {
    if (!KeepMeaningfulLabels(doc) || from == to) return;
    const Label moved = LabelAt(doc, from);
    DropPages(doc, from, 1, PDDocGetNumPages(doc) - 1);
    const Label before = LabelAt(doc, to - 1);
    const Label following = LabelAt(doc, to);
    // The page joins a range beside it where it can; otherwise it starts a range of its own.
    if (to > 0 && moved.IsSameSeries(before)) {
      ShiftRanges(doc, to - 1, 1);
    } else if (moved.IsSameSeries(following)) {
      ShiftRanges(doc, to, 1);
      if (following.style != atoms::None && following.start != 1)
        StartRange(doc, {to, following.After(-1), {}});
    } else {
      ShiftRanges(doc, to - 1, 1);
      const int32_t page_count = PDDocGetNumPages(doc);
      StartRange(doc, {to, moved, {}});
      if (to + 1 < page_count) StartRange(doc, {to + 1, following, {}});
      DropRangesFrom(doc, page_count);
    }
  });
}

}  // namespace zolf
