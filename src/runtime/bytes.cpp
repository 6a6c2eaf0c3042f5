/*
 * Manages the buffer's block and moves bytes within it. Growth ends in reserve, the one function
 * here that enlarges the block, and doing so may move it, which leaves earlier pointers stale.
 */
#include "runtime/bytes.h"

#include "runtime/error.h"

namespace zolf {

void Bytes::reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  data_ = static_cast<uint8_t*>(KSreallocOrRaise(data_, capacity));
  capacity_ = capacity;
}

void Bytes::shrink_to_fit() {
  void* smaller = KSrealloc(data_, size_);
  // When shrinking fails the old block is kept, so the contents survive.
  if (!smaller && size_ > 0) return;
  data_ = static_cast<uint8_t*>(smaller);
  capacity_ = size_;
}

void Bytes::resize(size_t size, uint8_t fill) {
  const size_t old_size = size_;
  ResizeForOverwrite(size);
  if (size > old_size) std::memset(data_ + old_size, fill, size - old_size);
}

void Bytes::erase(const uint8_t* first, const uint8_t* last) {
  std::copy(last, std::as_const(*this).end(), data_ + (first - data_));
  size_ -= static_cast<size_t>(last - first);
}

void Bytes::Grow(size_t extra) {
  constexpr size_t kSmallest = 24;
  Require(extra <= PTRDIFF_MAX - size_, kErrNoMemory);
  reserve(std::max({size_ + extra, 2 * capacity_, kSmallest}));
}

uint8_t* Bytes::OpenGap(const uint8_t* position, size_t count) {
  // Extend may move the block, so the position is kept as an offset. With 5 bytes, offset 2 and
  // count 3, bytes 2 to 4 move to 5 to 7.
  const ptrdiff_t offset = position - data_;
  uint8_t* old_end = Extend(count);
  std::copy_backward(data_ + offset, old_end, end());
  return data_ + offset;
}

}  // namespace zolf
