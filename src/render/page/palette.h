// Finding the entry of a colour table that is nearest to a pixel.
#pragma once

#include <climits>
#include <cstdint>

#include "runtime/bytes.h"

namespace zolf {

// The pixel and each entry are `components` bytes.
inline uint8_t NearestEntry(ByteSpan table, const uint8_t* pixel, size_t components) {
  size_t nearest = 0;
  int least = INT_MAX;
  for (size_t entry = 0; entry < table.size() / components && least > 0; ++entry) {
    int distance = 0;
    for (size_t c = 0; c < components; ++c) {
      const int difference = table[entry * components + c] - pixel[c];
      distance += difference * difference;
    }
    if (distance < least) {
      least = distance;
      nearest = entry;
    }
  }
  return static_cast<uint8_t>(nearest);
}

}  // namespace zolf
