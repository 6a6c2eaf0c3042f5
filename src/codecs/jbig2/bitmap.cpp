/*
 * Builds, combines and converts one-bit images a word at a time. Each row starts on a new word,
 * and RunMask picks the bits of a word that an operation may touch, which keeps the padding after
 * the width at 0. Operations that could set padding bits end with ClearPadding. The constructor
 * and Combine charge their work to the caller's budget before doing it, so oversized data fail
 * early.
 */
#include "codecs/jbig2/bitmap.h"

#include <algorithm>

#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

using Word = Bitmap::Word;
constexpr int64_t kWordBits = Bitmap::kWordBits;
constexpr Word kAllBlack = ~Word{0};

// What a bitmap costs beyond its pixels, and what combining one word costs.
constexpr uint64_t kRecordCost = 8 * sizeof(Bitmap);
constexpr uint64_t kWordCost = 2;

// The bits of the word at `index` that hold pixels from `begin` to `end`, which must touch it.
Word RunMask(int64_t index, int64_t begin, int64_t end) {
  // For pixels 70 to 100 and index 1, `left` is 6 and `right` is 28, which leaves 30 bits set. A
  // word outside the run could give a shift of 64 or more, which is undefined.
  const int64_t left = std::max<int64_t>(begin - index * kWordBits, 0);
  const int64_t right = std::max<int64_t>((index + 1) * kWordBits - end, 0);
  return (kAllBlack >> left) & (kAllBlack << right);
}

Word Combined(Word old_pixels, Word new_pixels, Combination combination) {
  switch (combination) {
    case Combination::kOr:
      return old_pixels | new_pixels;
    case Combination::kAnd:
      return old_pixels & new_pixels;
    case Combination::kXor:
      return old_pixels ^ new_pixels;
    case Combination::kXnor:
      return ~(old_pixels ^ new_pixels);
    case Combination::kReplace:
      return new_pixels;
  }
  return old_pixels;
}

// Byte 0 of a word is its leftmost, so it shifts by 56; byte 7 shifts by 0, and byte 9 by 48 in
// the next word.
int ShiftOfByte(size_t index) { return static_cast<int>(56 - 8 * (index % sizeof(Word))); }

}  // namespace

Bitmap::Bitmap(int64_t width, int64_t height, Budget& budget) : width_(width), height_(height) {
  Expect(width >= 0 && width <= UINT32_MAX && height >= 0 && height <= UINT32_MAX,
         "a size is in range");
  // Rounds up: 100 pixels take 2 words, with 28 bits of padding.
  stride_ = (width + kWordBits - 1) / kWordBits;
  // Rows without pixels take time too.
  const auto words = static_cast<uint64_t>(std::max<int64_t>(stride_, 1) * height);
  Expect(words <= limits::kJbig2BitmapBytes / sizeof(Word), "a bitmap fits in memory");
  // Spent before the allocation, so a size that the budget refuses takes no memory.
  budget.Spend(words * kWordBits + kRecordCost);
  words_.resize(static_cast<size_t>(stride_ * height));
}

bool Bitmap::IsBlank() const {
  // Whole words can be compared because the padding is always 0.
  return std::all_of(words_.begin(), words_.end(), [](Word word) { return word == 0; });
}

// Nothing is clipped here: the row and a run that is not empty must lie inside the bitmap.
void Bitmap::BlackenRun(int64_t y, int64_t begin, int64_t end) {
  if (begin >= end) return;
  for (int64_t index = begin / kWordBits; index * kWordBits < end; ++index) {
    Row(y)[static_cast<size_t>(index)] |= RunMask(index, begin, end);
  }
}

void Bitmap::CopyRowAbove(int64_t y) {
  // Row 0 has none above it and stays as it is.
  if (y > 0) std::copy_n(Row(y - 1).begin(), stride_, Row(y).begin());
}

void Bitmap::Invert() {
  for (Word& word : words_) word = ~word;
  ClearPadding();
}

void Bitmap::ClearPadding() {
  // Rows without words have no last word to mask.
  if (stride_ == 0) return;
  for (int64_t y = 0; y < height_; ++y) Row(y).back() &= RunMask(stride_ - 1, 0, width_);
}

void Bitmap::Combine(const Bitmap& source, int64_t x, int64_t y, Combination combination,
                     Budget& budget) {
  // The target area in this bitmap's coordinates; `x` and `y` may be negative. A source 100 wide
  // at x = 30 covers pixels 30 to 130, so words 0 to 2 if this bitmap is wide enough.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min(x + source.width_, width_);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min(y + source.height_, height_);
  if (left >= right || top >= bottom) return;
  const int64_t first = left / kWordBits;
  const int64_t last = (right - 1) / kWordBits;
  budget.Spend(static_cast<uint64_t>((last - first + 1) * (bottom - top)) * kWordCost);

  for (int64_t row = top; row < bottom; ++row) {
    Word* word = &Row(row)[static_cast<size_t>(first)];
    for (int64_t index = first; index <= last; ++index, ++word) {
      // Window shifts the source into line with this word and gives white beyond its edges.
      const Word pixels = source.Window(index * kWordBits - x, row - y);
      *word ^= (*word ^ Combined(*word, pixels, combination)) & RunMask(index, left, right);
    }
  }
}

Bitmap Bitmap::Extract(int64_t x, int64_t y, int64_t width, int64_t height, Budget& budget) const {
  Expect(x + width <= width_ && y + height <= height_, "a part lies inside its bitmap",
         Failure::Kind::kBadCode);
  Bitmap part(width, height, budget);
  // The negative offset moves (x, y) of this bitmap to the part's origin, and clipping drops the
  // rest.
  part.Combine(*this, -x, -y, Combination::kReplace, budget);
  return part;
}

void Bitmap::Unpack(ByteSpan rows) {
  const size_t row_size = PackedRowSize();
  for (int64_t y = 0; y < height_; ++y, rows = rows.subspan(row_size)) {
    const std::span<Word> row = Row(y);
    // Bits are only added, so the bitmap must be white beforehand to end up equal to `rows`.
    for (size_t i = 0; i < row_size; ++i) row[i / sizeof(Word)] |= Word{rows[i]} << ShiftOfByte(i);
  }
  // The last byte of a packed row may carry ones beyond the width.
  ClearPadding();
}

void Bitmap::Pack(uint8_t* rows) const {
  const size_t row_size = PackedRowSize();
  for (int64_t y = 0; y < height_; ++y) {
    const Word* row = words_.data() + y * stride_;
    for (size_t i = 0; i < row_size; ++i)
      *rows++ = static_cast<uint8_t>(row[i / sizeof(Word)] >> ShiftOfByte(i));
  }
}

}  // namespace zolf::jbig2
