// A sort for comparisons with tolerances, which are not transitive and so not for std::sort.
#pragma once

#include <algorithm>

#include "runtime/containers.h"

namespace zolf::words {

// Stable, and safe whatever `before` answers.
template <class T, class Before>
void MergeSort(Vector<T>& items, Before before) {
  const size_t size = items.size();
  Vector<T> merged;
  merged.reserve(size);
  for (size_t width = 1; width < size; width *= 2) {
    for (size_t start = 0; start < size; start += 2 * width) {
      const size_t middle = std::min(start + width, size), end = std::min(middle + width, size);
      for (size_t a = start, b = middle; a < middle || b < end;) {
        const bool takes_b = a == middle || (b < end && before(items[b], items[a]));
        merged.push_back(std::move(items[takes_b ? b++ : a++]));
      }
    }
    items.swap(merged);
    merged.clear();
  }
}

}  // namespace zolf::words
