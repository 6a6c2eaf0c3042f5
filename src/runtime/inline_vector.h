// A vector of plain values that holds its first few in itself, for the many short arrays (a text
// run's bytes and characters) that would each take a block of their own otherwise. Larger
// contents live in a block from the host's memory procedures, as Vector's do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "runtime/error.h"
#include "runtime/memory.h"

namespace zolf {

template <class T, size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  InlineVector() = default;
  InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
  InlineVector(InlineVector&& other) noexcept { Take(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~InlineVector() { Release(); }

  // The range may lie in this vector's own values.
  template <class Iterator>
  void assign(Iterator first, Iterator last) {
    const auto count = static_cast<size_t>(std::distance(first, last));
    if (count > capacity_) {
      T* block = Allocate(count);
      std::copy(first, last, block);
      Release();
      data_ = block;
      capacity_ = count;
    } else if constexpr (std::is_pointer_v<Iterator>) {
      if (count > 0) std::memmove(data_, &*first, count * sizeof(T));
    } else {
      std::copy(first, last, data_);
    }
    size_ = count;
  }

  void push_back(T value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  // New values are zero.
  void resize(size_t count) {
    if (count > capacity_) Grow(count);
    if (count > size_) std::fill(data_ + size_, data_ + count, T{});
    size_ = count;
  }
  void clear() { size_ = 0; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }

 private:
  static T* Allocate(size_t count) {
    Require(count <= std::numeric_limits<size_t>::max() / sizeof(T), kErrNoMemory);
    return static_cast<T*>(KSmallocOrRaise(count * sizeof(T)));
  }

  void Grow(size_t least) {
    const size_t capacity = std::max(least, capacity_ + capacity_ / 2);
    T* block = Allocate(capacity);
    if (size_ > 0) std::memcpy(block, data_, size_ * sizeof(T));
    const size_t size = size_;
    Release();
    data_ = block;
    capacity_ = capacity;
    size_ = size;
  }

  // Frees the block, if any; the vector holds its own room again.
  void Release() noexcept {
    if (data_ != inline_) KSfree(data_);
    data_ = inline_;
    capacity_ = N;
  }

  void Take(InlineVector& other) noexcept {
    if (other.data_ == other.inline_) {
      std::memcpy(inline_, other.inline_, other.size_ * sizeof(T));
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_;
      other.capacity_ = N;
    }
    size_ = other.size_;
    other.size_ = 0;
  }

  T* data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = N;
  T inline_[N];
};

}  // namespace zolf
