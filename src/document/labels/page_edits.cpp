// Making labels follow their pages through insertions, deletions and moves.
#include <algorithm>

#include "document/document.h"
#include "document/labels/ranges.h"
#include "document/pages/page_errors.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

// The ranges are edited as a whole, and the tree then gets the differences.
class LabelPlan {
 public:
  explicit LabelPlan(PDDoc doc) : doc_(doc) {
    for (int32_t page = 0;;) {
      const std::optional<LabelRange> range = RangeFrom(doc, page);
      if (!range || range->first < page || range->first == INT32_MAX) break;
      stored_.emplace(range->first, *range);
      page = range->first + 1;
    }
    ranges_ = stored_;
  }

  Label LabelAt(int32_t page) const {
    const auto next = ranges_.upper_bound(page);
    return next == ranges_.begin() ? Label().After(page) : std::prev(next)->second.LabelAt(page);
  }

  void Start(int32_t page, const Label& label) { ranges_[page] = {page, label, {}}; }

  // The new pages join the range of page `after`, or the first range.
  void Insert(int32_t after, int32_t count) { Shift(std::max(after, 0) + 1, count); }

  void Delete(int32_t first, int32_t count) {
    const int32_t end = first + count;
    const auto inside = ranges_.lower_bound(first);
    const auto behind = ranges_.upper_bound(end);
    std::optional<LabelRange> survivor;
    if (inside != behind) survivor = std::prev(behind)->second;
    ranges_.erase(inside, behind);
    Shift(end, -count);
    if (!survivor) return;
    // A range that counted from 1 starts again; any other keeps the numbers of its pages.
    if (survivor->label.start != 1 && survivor->first != end)
      return Start(first, survivor->LabelAt(end));
    survivor->first = first;
    ranges_[first] = *survivor;
  }

  void Commit() {
    const int32_t page_count = PDDocGetNumPages(doc_);
    ranges_.erase(ranges_.lower_bound(page_count), ranges_.end());
    JoinMovedRanges();
    int32_t first_changed = INT32_MAX;
    for (const auto& [page, range] : ranges_) {
      if (IsIn(stored_, range)) continue;
      PutLabelRange(doc_, range);
      first_changed = std::min(first_changed, page);
    }
    for (const auto& [page, range] : stored_) {
      if (ranges_.contains(page)) continue;
      RemoveLabelRange(doc_, page);
      first_changed = std::min(first_changed, page);
    }
    if (DropTrivialLabels(doc_)) first_changed = 0;
    if (first_changed < page_count)
      Broadcast(kPDDocPageLabelDidChange, doc_, first_changed, page_count - 1);
  }

 private:
  using Ranges = Map<int32_t, LabelRange>;

  static bool IsIn(const Ranges& ranges, const LabelRange& range) {
    const auto found = ranges.find(range.first);
    return found != ranges.end() && found->second.label == range.label;
  }

  void Shift(int32_t from, int32_t distance) {
    Ranges shifted;
    for (auto [page, range] : ranges_) {
      if (page >= from)
        range.first = static_cast<int32_t>(std::min<int64_t>(int64_t{page} + distance, INT32_MAX));
      shifted.emplace(range.first, range);
    }
    ranges_ = std::move(shifted);
  }

  void JoinMovedRanges() {
    const LabelRange* previous = nullptr;
    std::erase_if(ranges_, [&](const auto& entry) {
      const LabelRange& range = entry.second;
      if (previous && !IsIn(stored_, range) && previous->IsContinuedBy(range.first, range.label))
        return true;
      previous = &range;
      return false;
    });
  }

  const PDDoc doc_;
  Ranges stored_;
  Ranges ranges_;
};

// Labels that cannot be read are left as they are.
template <typename Body>
void FollowPages(PDDoc doc, Body body) {
  const KSErrorCode error = Try([&] {
    if (doc->catalog.Has(atoms::PageLabels)) body();
  });
  if (IsPassingError(error)) Raise(error);
}

template <typename Edit>
void EditLabels(PDDoc doc, Edit edit) {
  FollowPages(doc, [&] {
    LabelPlan plan(doc);
    edit(plan);
    plan.Commit();
  });
}

void Move(LabelPlan& plan, int32_t from, int32_t to) {
  const Label moved = plan.LabelAt(from);
  plan.Delete(from, 1);
  const Label following = plan.LabelAt(to);
  if (to > 0 && moved.IsSameSeries(plan.LabelAt(to - 1))) {
    plan.Insert(to - 1, 1);
  } else if (moved.IsSameSeries(following)) {
    plan.Insert(to, 1);
    if (following.start != 1) plan.Start(to, following.After(-1));
  } else {
    plan.Insert(to - 1, 1);
    plan.Start(to, moved);
    plan.Start(to + 1, following);
  }
}

}  // namespace

void UpdateLabelsAfterInsertion(PDDoc doc, int32_t after, int32_t count) {
  // From the last range down, each behind the insertion moves on by its own end and new start.
  FollowPages(doc, [&] {
    for (int32_t page = PDDocGetNumPages(doc) - 1; page >= 0;) {
      const std::optional<LabelRange> range = RangeHolding(doc, page);
      if (!range || range->first > page) break;
      if (range->first > std::max(after, 0)) {
        EndRange(doc, range->first);
        StartRange(doc, {range->first + count, range->label, range->dict});
      }
      page = range->first - 1;
    }
  });
}

void UpdateLabelsAfterDeletion(PDDoc doc, int32_t first, int32_t count) {
  FollowPages(doc, [&] {
    const int32_t page_count = PDDocGetNumPages(doc);
    if (DropTrivialLabels(doc)) {
      return Broadcast(kPDDocPageLabelDidChange, doc, 0, page_count - 1);
    }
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
      const int64_t last =
          i + 1 < ranges.size() ? ranges[i + 1].first : int64_t{page_count} + count;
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
    for (int32_t removed = INT32_MAX;;) {
      const std::optional<LabelRange> range = RangeHolding(doc, INT32_MAX);
      // A tree that keeps the entry cannot be mended here.
      if (!range || range->first < page_count || range->first == removed) break;
      removed = range->first;
      RemoveLabelRange(doc, removed);
    }
  });
}

void UpdateLabelsAfterMove(PDDoc doc, int32_t from, int32_t to) {
  if (from != to) EditLabels(doc, [&](LabelPlan& plan) { Move(plan, from, to); });
}

}  // namespace zolf
