// Rectangles of 8-bit pixels, and the account of the memory that they take.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/model/geometry.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// What the planes of one port may still take. It must outlive them.
struct MemoryBudget {
  int64_t bytes_left = 0;
};

class Plane {
 public:
  Plane() = default;
  // The pixels are not initialised. Raises kErrDrawing when the budget is spent.
  Plane(const IntRect& bounds, int channels, MemoryBudget& budget);
  // A view of somebody else's pixels.
  Plane(const IntRect& bounds, int channels, uint8_t* pixels, ptrdiff_t stride)
      : bounds_(bounds), channels_(channels), pixels_(pixels), stride_(stride) {}

  explicit operator bool() const { return pixels_ != nullptr; }
  const IntRect& bounds() const { return bounds_; }
  int channels() const { return channels_; }
  ptrdiff_t stride() const { return stride_; }
  size_t row_size() const { return static_cast<size_t>(bounds_.width()) * channels_; }

  uint8_t* At(int x, int y) const {
    return pixels_ + (y - bounds_.y0) * stride_ +
           static_cast<ptrdiff_t>(x - bounds_.x0) * channels_;
  }
  uint8_t* Row(int y) const { return At(bounds_.x0, y); }

  void Fill(uint8_t value) const;
  // Copies the pixels that both have.
  void CopyFrom(const Plane& other) const;

 private:
  struct Refund {
    void operator()(uint8_t* block) const;

    MemoryBudget* budget;
    int64_t bytes;
  };

  IntRect bounds_;
  int channels_ = 0;
  uint8_t* pixels_ = nullptr;
  ptrdiff_t stride_ = 0;
  std::unique_ptr<uint8_t, Refund> block_{nullptr, Refund{nullptr, 0}};
};

// Colours that are not multiplied by their opacities. Either plane may be missing: a mask has no
// colour, and what is opaque has no alpha.
struct Pixmap {
  Plane color;
  Plane alpha;

  const IntRect& bounds() const { return color ? color.bounds() : alpha.bounds(); }
};

// Sets `count` pixels to one colour.
void FillPixels(uint8_t* pixels, size_t count, const uint8_t* color, int channels);

}  // namespace zolf::vexel
