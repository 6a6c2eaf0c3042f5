// The neighbours from which a generic region's pixel is predicted (ITU-T T.88, 6.2.5.3).
#pragma once

#include <array>

#include "codecs/jbig2/bitmap.h"

namespace zolf::jbig2 {

// An adaptive template pixel, relative to the pixel being coded.
struct Offset {
  int x = 0;
  int y = 0;
  bool operator==(const Offset&) const = default;
};

// A context holds the pixels to the left in its low bits, then a run of the row above, then a run
// of the row above that. At their nominal places the adaptive pixels are part of those runs.
struct GenericTemplate {
  struct Run {
    int first_x;
    int size;
  };

  int left_size;
  Run above;
  Run two_above;
  size_t adaptive_count;
  std::array<Offset, 4> nominal;
  std::array<int, 4> adaptive_bits;
  uint32_t typical_row_context;

  constexpr size_t ContextCount() const {
    return size_t{1} << (left_size + above.size + two_above.size);
  }
};

inline constexpr std::array<GenericTemplate, 4> kGenericTemplates = {{
    {4, {-3, 7}, {-2, 5}, 4, {{{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}}, {4, 10, 11, 15}, 0x9b25},
    {3, {-2, 6}, {-1, 4}, 1, {{{3, -1}}}, {3}, 0x0795},
    {2, {-2, 5}, {-1, 3}, 1, {{{2, -1}}}, {2}, 0x00e5},
    {4, {-3, 6}, {0, 0}, 1, {{{2, -1}}}, {4}, 0x0195},
}};

// Pixels are coded in groups of this many, whose neighbours in one row fit in one window.
inline constexpr int64_t kPixelGroup = 32;

// Slides a template with nominal adaptive pixels along one row.
template <size_t kNumber>
class ContextWindow {
 public:
  void BeginGroup(const Bitmap& bitmap, int64_t x, int64_t y) {
    above_ = bitmap.Window(x + kShape.above.first_x, y - 1);
    if constexpr (kShape.two_above.size > 0)
      two_above_ = bitmap.Window(x + kShape.two_above.first_x, y - 2);
  }

  uint32_t context() const {
    Bitmap::Word context = above_ >> (Bitmap::kWordBits - kShape.above.size);
    if constexpr (kShape.two_above.size > 0) {
      context |= two_above_ >> (Bitmap::kWordBits - kShape.two_above.size) << kShape.above.size;
    }
    return static_cast<uint32_t>(context) << kShape.left_size | (left_ & kLeftMask);
  }

  void Advance(uint32_t pixel) {
    left_ = left_ << 1 | pixel;
    above_ <<= 1;
    two_above_ <<= 1;
  }

  // True when the group's pixels all have context 0 for as long as they are white themselves.
  bool SurroundingsAreWhite() const {
    return (above_ | two_above_) >> (Bitmap::kWordBits - kPixelGroup - kShape.above.size) == 0 &&
           (left_ & kLeftMask) == 0;
  }

  // The last `count` pixels that were passed.
  Bitmap::Word Passed(int64_t count) const { return left_ & ((Bitmap::Word{1} << count) - 1); }

 private:
  static constexpr GenericTemplate kShape = kGenericTemplates[kNumber];
  static constexpr uint32_t kLeftMask = (1u << kShape.left_size) - 1;

  Bitmap::Word above_ = 0;
  Bitmap::Word two_above_ = 0;
  uint32_t left_ = 0;
};

}  // namespace zolf::jbig2
