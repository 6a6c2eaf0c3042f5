/*
 * Keeps, for each page tree node in use, running totals of the pages under its kids, so that a
 * page number is found by binary search instead of a walk over /Kids. Totals are measured from the
 * left and only as far as a look-up needs. A second structure, built on the first search for a
 * kid, maps kids back to their indexes. All tables are dropped when the document's count of
 * watched changes is not the one last accepted.
 */
#include "document/pages/page_index.h"

#include <algorithm>

#include "cos/objects/document_access.h"
#include "document/pages/page_tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {

KidTable::KidTable(CosDict node) : kids_(node.FindArray(atoms::Kids)) {
  CosObjWatch(node);
  if (kids_.IsIndirect()) CosObjWatch(kids_);
}

void KidTable::MeasureNextKid() {
  const CosValue kid = kids_[ends_.size()];
  const int64_t end = int64_t{ends_.empty() ? 0 : ends_.back()} + PDPageTreeCountPages(kid);
  Require(end <= INT32_MAX, kErrBadPageTreeNode);
  if (!PDPageTreeIsLeaf(kid)) {
    // One subtree in two places could not be edited in just one of them.
    Require(subtrees_.insert(kid).second, kErrBadPageTreeNode);
    CosObjWatch(kid);
  }
  ends_.push_back(static_cast<int32_t>(end));
}

KidTable::Span KidTable::Locate(int32_t page) {
  while (ends_.empty() || ends_.back() <= page) {
    Require(std::ssize(ends_) < kids_.size(), kErrBadPageTreeNode);
    MeasureNextKid();
  }
  // The first total above `page` also skips kids without pages: with totals 3, 3, 5, page 3 lies
  // in kid 2, whose span is 3 to 5.
  const auto end = std::upper_bound(ends_.begin(), ends_.end(), page);
  const auto index = static_cast<int32_t>(end - ends_.begin());
  return {index, PagesBefore(index), *end};
}

int32_t KidTable::PagesBefore(int32_t index) {
  while (std::ssize(ends_) < index) MeasureNextKid();
  return index == 0 ? 0 : ends_[index - 1];
}

const KidTable::Place* KidTable::FindPlace(CosValue kid) {
  if (ranks_.empty()) {
    CosObjMap<Place> places;
    Vector<int32_t> ranks(kids_.size());
    for (int32_t i = 0; i < std::ssize(ranks); ++i) {
      ranks[i] = i;
      const auto [entry, is_new] = places.try_emplace(kids_[i], Place{i, false});
      if (!is_new) entry->second.repeated = true;
    }
    // Both are stored only once complete, so an error while reading the kids leaves `ranks_` empty
    // and the next call starts afresh.
    places_ = std::move(places);
    ranks_ = std::move(ranks);
  }
  const auto found = places_.find(kid);
  return found == places_.end() ? nullptr : &found->second;
}

std::optional<int32_t> KidTable::IndexOf(CosValue kid) {
  const Place* place = FindPlace(kid);
  if (!place) return std::nullopt;
  const auto rank = std::lower_bound(ranks_.begin(), ranks_.end(), place->rank);
  if (rank != ranks_.end() && *rank == place->rank)
    return static_cast<int32_t>(rank - ranks_.begin());
  // The place holds the rank of the first occurrence only. If that one was erased, another may
  // remain, so /Kids itself is searched.
  return place->repeated ? kids_.IndexOf(kid) : std::nullopt;
}

bool KidTable::ListsTwice(CosValue kid) {
  const Place* place = FindPlace(kid);
  return place && place->repeated;
}

void KidTable::Shrink(int32_t index, int32_t pages) {
  std::for_each(ends_.begin() + index, ends_.end(), [&](int32_t& end) { end -= pages; });
}

void KidTable::Erase(int32_t index, int32_t count) {
  if (count == 0) return;
  // Counted before the removal, while the kids can still be measured. Erasing kid 1 from totals 3,
  // 5, 9 takes out 2 pages and leaves 3, 7; ranks 0, 1, 2 become 0, 2, so the last kid is now
  // found at index 1.
  const int32_t pages = PagesBefore(index + count) - PagesBefore(index);
  kids_.RemoveRange(index, count);
  ends_.erase(ends_.begin() + index, ends_.begin() + index + count);
  Shrink(index, pages);
  if (!ranks_.empty()) ranks_.erase(ranks_.begin() + index, ranks_.begin() + index + count);
}

void PageIndex::Refresh(CosDoc doc) {
  if (CosDocWatchedChanges(doc) == known_changes_) return;
  tables_ = {};
  AcceptEdits(doc);
}

KidTable& PageIndex::Of(CosDict node) { return tables_.try_emplace(node, node).first->second; }

void PageIndex::AcceptEdits(CosDoc doc) { known_changes_ = CosDocWatchedChanges(doc); }

}  // namespace zolf
