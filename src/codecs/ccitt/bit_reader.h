// Reads a fax stream's bits, looking ahead freely and giving back what it did not use.
#pragma once

#include "io/streams/stream.h"

namespace zolf::fax {

// Zeros follow the end of the source, so that the last code can be looked up like any other.
class BitReader {
 public:
  explicit BitReader(Stream& source) : source_(source) {}

  // At most 24 bits.
  uint32_t Peek(int length) {
    if (count_ < length) Refill();
    return static_cast<uint32_t>(bits_ >> (64 - length));
  }
  // Only bits that were peeked.
  void Skip(int length) {
    bits_ <<= length;
    count_ = count_ > length ? count_ - length : 0;
  }
  uint32_t Take(int length) {
    const uint32_t value = Peek(length);
    Skip(length);
    return value;
  }

  void SkipToByteBoundary() { Skip(count_ % 8); }
  bool AtEnd() {
    if (count_ == 0) Refill();
    return count_ == 0;
  }

  // Leaves the source just after the last byte that was at least partly used.
  void ReturnUnusedBytes() {
    while (count_ >= 8) {
      count_ -= 8;
      source_.Unget(static_cast<uint8_t>(bits_ >> (56 - count_)));
    }
    bits_ &= ~(~uint64_t{0} >> count_);
  }

 private:
  void Refill() {
    for (; count_ <= 48; count_ += 8) {
      const int byte = source_.Get();
      if (byte == kEndOfData) return;
      bits_ |= static_cast<uint64_t>(byte) << (56 - count_);
    }
  }

  Stream& source_;
  uint64_t bits_ = 0;  // the next bit is the highest
  int count_ = 0;
};

}  // namespace zolf::fax
