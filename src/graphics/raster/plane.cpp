/*
 * Allocates, fills and copies planes of pixels. A plane that owns its block charges the budget
 * when it is made, and the block's deleter pays the same number of bytes back, so the budget must
 * outlive the plane.
 */
#include "graphics/raster/plane.h"

#include <cstring>

#include "runtime/error.h"

namespace zolf::vexel {

Plane::Plane(const IntRect& bounds, int channels, MemoryBudget& budget) : channels_(channels) {
  // An empty plane stays without pixels and tests as false.
  if (bounds.IsEmpty()) return;
  // Dividing the budget, rather than multiplying the area, keeps the test from overflowing.
  Require(bounds.Area() <= budget.bytes_left / channels, kErrDrawing);
  const int64_t bytes = bounds.Area() * channels;
  pixels_ = static_cast<uint8_t*>(KSmallocOrRaise(bytes));
  block_ = {pixels_, Refund{&budget, bytes}};
  // Charged after the allocation, so a failed one leaves the budget as it was.
  budget.bytes_left -= bytes;
  bounds_ = bounds;
  stride_ = static_cast<ptrdiff_t>(row_size());
}

void Plane::Refund::operator()(uint8_t* block) const {
  KSfree(block);
  budget->bytes_left += bytes;
}

void Plane::Fill(uint8_t value) const {
  for (int y = bounds_.y0; y < bounds_.y1; ++y) std::memset(Row(y), value, row_size());
}

void Plane::CopyFrom(const Plane& other) const {
  const IntRect common = bounds_.Intersect(other.bounds_);
  if (common.IsEmpty()) return;
  // Both planes must have the same number of channels, as whole rows are copied byte for byte.
  const size_t size = static_cast<size_t>(common.width()) * channels_;
  for (int y = common.y0; y < common.y1; ++y) {
    std::memcpy(At(common.x0, y), other.At(common.x0, y), size);
  }
}

void FillPixels(uint8_t* pixels, size_t count, const uint8_t* color, int channels) {
  const size_t size = count * channels;
  if (std::all_of(color + 1, color + channels, [&](uint8_t value) { return value == color[0]; })) {
    std::memset(pixels, color[0], size);
    return;
  }
  if (count == 0) return;
  std::memcpy(pixels, color, channels);
  // Doubles the part that is done. For 10 pixels of 3 channels, 3 bytes grow to 6, 12 and 24, and
  // the last copy adds the remaining 6.
  for (size_t done = channels; done < size; done *= 2) {
    std::memcpy(pixels + done, pixels, std::min(done, size - done));
  }
}

}  // namespace zolf::vexel
