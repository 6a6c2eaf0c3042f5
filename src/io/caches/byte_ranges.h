// A set of file positions, kept as ranges that neither touch nor overlap.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

class ByteRanges {
 public:
  void Add(uint64_t start, uint64_t end) {
    if (start >= end) return;
    auto next = ends_.upper_bound(start);
    const bool joins_previous = next != ends_.begin() && std::prev(next)->second >= start;
    uint64_t& joined_end = joins_previous ? std::prev(next)->second : ends_[start];
    joined_end = std::max(joined_end, end);
    for (; next != ends_.end() && next->first <= joined_end; next = ends_.erase(next)) {
      joined_end = std::max(joined_end, next->second);
    }
  }

  // The first position from `start` on that is not in the set.
  uint64_t FirstGap(uint64_t start) const {
    const auto next = ends_.upper_bound(start);
    return next == ends_.begin() ? start : std::max(start, std::prev(next)->second);
  }

  // One past the highest position in the set.
  uint64_t end() const { return ends_.empty() ? 0 : ends_.rbegin()->second; }

 private:
  Map<uint64_t, uint64_t> ends_;  // by start
};

}  // namespace zolf
