// A row of a fax image, as the places where its colour changes.
#pragma once

#include "codecs/ccitt/code_tables.h"
#include "runtime/containers.h"

namespace zolf::fax {

// The row begins white, so the changes at even indexes are those to black.
class ChangeList {
 public:
  explicit ChangeList(int32_t columns) : columns_(columns) {}

  void Clear() { changes_.clear(); }

  // `column` is not before the last change. Two changes at one place cancel each other.
  void Add(int32_t column) {
    if (column >= columns_) return;
    if (!changes_.empty() && changes_.back() == column) {
      changes_.pop_back();
    } else {
      changes_.push_back(column);
    }
  }

  size_t size() const { return changes_.size(); }
  // Past the last change lies the end of the row.
  int32_t operator[](size_t index) const { return index < size() ? changes_[index] : columns_; }

  // The index of b1: the first change after `a0` that leaves `color`. `hint` is the last answer.
  size_t FindB1(int32_t a0, Color color, size_t hint) const {
    size_t index = hint;
    while (index > 0 && (*this)[index - 1] > a0) --index;
    if (index % 2 != color) ++index;
    while (index < size() && changes_[index] <= a0) index += 2;
    return index;
  }

  // Between changes and packed pixels. The spare bits of the last byte are ignored, and written 0.
  void ReadPixels(ByteSpan row, bool black_is_1);
  void WritePixels(MutableByteSpan row, bool black_is_1) const;

 private:
  int32_t columns_;
  Vector<int32_t> changes_;
};

}  // namespace zolf::fax
