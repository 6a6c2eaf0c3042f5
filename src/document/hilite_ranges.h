// Gathering character positions into the ranges that a text selection is made from.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

// Adds the positions from `first` to `last` to the latest range that they touch, or else as a new
// one. A `Range` is two uint16_t, its first position and their number, as in a PDHiliteRange.
template <typename Range>
void PDHiliteRangeListAdd(Vector<Range>& ranges, uint16_t first, uint16_t last) {
  if (first > last) return;
  const auto make = [](int from, int to) {
    return Range{static_cast<uint16_t>(from),
                 static_cast<uint16_t>(std::min<int>(to - from + 1, UINT16_MAX))};
  };
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    const auto [start, count] = *range;
    const int end = start + count - 1;
    if (first <= end + 1 && last >= start - 1) {
      *range = make(std::min(first, start), std::max<int>(last, end));
      return;
    }
  }
  ranges.push_back(make(first, last));
}

}  // namespace zolf
