// Views of bytes, and a growable buffer of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "runtime/memory.h"

namespace zolf {

using ByteSpan = std::span<const uint8_t>;
using MutableByteSpan = std::span<uint8_t>;

inline ByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsChars(ByteSpan bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Like a vector of bytes, but it grows in place, copies in bulk, and can hand its block to a host.
class Bytes {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  Bytes() = default;
  explicit Bytes(size_t size, uint8_t fill = 0) { resize(size, fill); }
  explicit Bytes(ByteSpan bytes) { Append(bytes); }
  Bytes(std::initializer_list<uint8_t> bytes) { Append({bytes.begin(), bytes.size()}); }
  // The constraint keeps integers out: Bytes(3, 0) means a size and a fill, where an open template
  // would have been the closer match and taken them for iterators.
  template <std::input_iterator Iterator>
  Bytes(Iterator first, Iterator last) {
    insert(end(), first, last);
  }
  Bytes(const Bytes& other) { Append(other); }
  // Swapping with the still empty members leaves the source empty and usable, and owning no block.
  Bytes(Bytes&& other) noexcept { swap(other); }
  // The copy or move is made in the parameter, so a failed allocation leaves this buffer as it
  // was, and assigning a buffer to itself works. The old block is freed with the parameter.
  Bytes& operator=(Bytes other) noexcept {
    swap(other);
    return *this;
  }
  ~Bytes() {
    if (data_) KSfree(data_);
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }
  uint8_t& back() { return data_[size_ - 1]; }
  uint8_t back() const { return data_[size_ - 1]; }
  // Compares length and contents; spare capacity plays no part.
  bool operator==(const Bytes& other) const { return AsChars(*this) == AsChars(other); }

  void clear() { size_ = 0; }
  void reserve(size_t capacity);
  void shrink_to_fit();
  void resize(size_t size, uint8_t fill = 0);
  void assign(size_t size, uint8_t fill) {
    // Without this, resize would fill only the bytes past the old size: assigning 3 bytes to a
    // buffer of 5 would keep the first 3 old ones.
    clear();
    resize(size, fill);
  }
  template <std::input_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    *this = Bytes(first, last);
  }
  // The byte is taken by value, so pushing one of the buffer's own elements still works when
  // Extend moves the block.
  void push_back(uint8_t byte) { *Extend(1) = byte; }
  void pop_back() { --size_; }
  // The range must lie outside this buffer.
  template <std::input_iterator Iterator>
  void insert(const uint8_t* position, Iterator first, Iterator last) {
    std::copy(first, last, OpenGap(position, static_cast<size_t>(std::distance(first, last))));
  }
  void insert(const uint8_t* position, size_t count, uint8_t fill) {
    std::fill_n(OpenGap(position, count), count, fill);
  }
  void erase(const uint8_t* first, const uint8_t* last);
  void swap(Bytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  // The bytes must lie outside this buffer.
  void Append(ByteSpan bytes) {
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
  }
  void Append(std::string_view text) { Append(AsBytes(text)); }

  // These two leave new bytes unwritten. Extend gives the first of them.
  uint8_t* Extend(size_t count) {
    // Written as a subtraction because size_ + count could wrap round, while capacity_ - size_
    // cannot, as the size never exceeds the capacity.
    if (count > capacity_ - size_) Grow(count);
    return data_ + std::exchange(size_, size_ + count);
  }
  void ResizeForOverwrite(size_t size) {
    if (size > capacity_) Grow(size - size_);
    size_ = size;
  }

  // Gives up the block, which the caller frees with KSfree.
  [[nodiscard]] uint8_t* Release() {
    // With all three members back at their initial values, the destructor frees nothing and the
    // buffer can be filled again.
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void Grow(size_t extra);
  uint8_t* OpenGap(const uint8_t* position, size_t count);

  // Null until the first allocation. Only the first size_ bytes count as contents; those from
  // there up to capacity_ may be unwritten.
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace zolf
