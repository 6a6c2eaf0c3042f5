/*
 * Numbers slot types and keeps each set's slots in teardown order. A slot is held twice: by_index_
 * serves look-ups by type number, and entries_, sorted by layer, decides what goes next. Adopt and
 * Destroy must keep the two in step.
 */
#include "runtime/slots.h"

#include <algorithm>
#include <atomic>

#include "runtime/error.h"

namespace zolf {

// Two threads may number one type, or two types, at once; a number lost to a race stays unused.
size_t SlotSet::Number(size_t& index) {
  static std::atomic<size_t> count = 0;
  const size_t mine = count.fetch_add(1, std::memory_order_relaxed);
  // If two threads draw 4 and 5 for one type and 4 is stored first, the other exchange fails,
  // loads 4 into `expected` and returns that.
  size_t expected = kUnnumbered;
  return __atomic_compare_exchange_n(&index, &expected, mine, false, __ATOMIC_RELAXED,
                                     __ATOMIC_RELAXED)
             ? mine
             : expected;
}

void SlotSet::Adopt(const Entry& entry) {
  // Get has already given up the block, so if either vector fails to grow, the new object must be
  // destroyed here.
  ScopeExit discard([&] {
    entry.destruct(entry.slot);
    KSfree(entry.slot);
  });
  if (by_index_.size() <= entry.index) by_index_.resize(entry.index + 1);
  entries_.insert(std::ranges::upper_bound(entries_, entry.layer, {}, &Entry::layer), entry);
  by_index_[entry.index] = entry.slot;
  discard.Dismiss();
}

void SlotSet::Destroy(size_t index) {
  const auto found = std::ranges::find(entries_, index, &Entry::index);
  if (found == entries_.end()) return;
  // The entry is copied and removed first, so a destructor that makes or erases other slots cannot
  // disturb it.
  const Entry entry = *found;
  entries_.erase(found);
  Try([&] { entry.destruct(entry.slot); });
  by_index_[index] = nullptr;
  KSfree(entry.slot);
}

void SlotSet::Clear(Layer lowest) {
  while (!entries_.empty() && entries_.back().layer >= lowest) Destroy(entries_.back().index);
}

}  // namespace zolf
