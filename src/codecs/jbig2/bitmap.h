// A one-bit image in which 1 is black, kept and combined 64 pixels at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "codecs/jbig2/failure.h"
#include "runtime/containers.h"

namespace zolf::jbig2 {

// Numbered as in ITU-T T.88, 7.4.1.5.
enum class Combination { kOr, kAnd, kXor, kXnor, kReplace };

// The leftmost pixel of a word is its most significant bit. Bits beyond the width are always 0.
class Bitmap {
 public:
  using Word = uint64_t;
  static constexpr int64_t kWordBits = 64;

  Bitmap() = default;
  // All white. Fails for a size that is negative, or too large in itself or for the budget.
  Bitmap(int64_t width, int64_t height, Budget& budget);

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  bool empty() const { return words_.empty(); }
  size_t PackedRowSize() const { return static_cast<size_t>((width_ + 7) / 8); }
  bool IsBlank() const;

  // The 64 pixels from (x, y) rightwards. Here and in Pixel, all outside the bitmap is white.
  Word Window(int64_t x, int64_t y) const {
    if (y < 0 || y >= height_) return 0;
    const int64_t shift = x & (kWordBits - 1);
    return WordAt(x >> 6, y) << shift | WordAt((x >> 6) + 1, y) >> 1 >> (kWordBits - 1 - shift);
  }

  uint32_t Pixel(int64_t x, int64_t y) const {
    if (y < 0 || y >= height_) return 0;
    return WordAt(x >> 6, y) >> (~x & (kWordBits - 1)) & 1;
  }

  // Blackens the ones of `pixels`, whose `count` low bits lie from (x, y) on, within one word.
  void Deposit(int64_t x, int64_t y, Word pixels, int64_t count) {
    Row(y)[static_cast<size_t>(x >> 6)] |= pixels << (kWordBits - count - (x & (kWordBits - 1)));
  }

  void BlackenRun(int64_t y, int64_t begin, int64_t end);
  void CopyRowAbove(int64_t y);
  void Invert();
  // Keeps the rows above `height`.
  void DropRowsFrom(int64_t height) {
    height_ = std::min(height_, height);
    words_.resize(static_cast<size_t>(stride_ * height_));
  }

  // Draws `source` with its top left corner at (x, y), clipped.
  void Combine(const Bitmap& source, int64_t x, int64_t y, Combination combination, Budget& budget);
  Bitmap Extract(int64_t x, int64_t y, int64_t width, int64_t height, Budget& budget) const;

  // Packed rows have PackedRowSize bytes each, the leftmost pixel in the top bit of the first.
  void Unpack(ByteSpan rows);
  void Pack(uint8_t* rows) const;

 private:
  Word WordAt(int64_t index, int64_t y) const {
    return index >= 0 && index < stride_ ? words_[static_cast<size_t>(y * stride_ + index)] : 0;
  }
  std::span<Word> Row(int64_t y) {
    return {words_.data() + y * stride_, static_cast<size_t>(stride_)};
  }
  void ClearPadding();

  int64_t width_ = 0;
  int64_t height_ = 0;
  int64_t stride_ = 0;
  Vector<Word> words_;
};

}  // namespace zolf::jbig2
