// Reads numbers of 1 to 32 bits that are packed from the high bit.
#pragma once

#include <cstdint>

#include "runtime/containers.h"

namespace zolf::vexel {

class BitReader {
 public:
  explicit BitReader(ByteSpan data, uint64_t first_bit = 0) : data_(data), position_(first_bit) {}

  // Past the end it gives 0, and overran() turns true.
  uint32_t Read(int bits) {
    const uint64_t first_byte = position_ / 8;
    position_ += bits;
    if (overran()) return 0;
    const uint64_t end_byte = (position_ + 7) / 8;
    uint64_t window = 0;
    for (uint64_t i = first_byte; i < end_byte; ++i) window = window << 8 | data_[i];
    return static_cast<uint32_t>(window >> (end_byte * 8 - position_) & MaxValue(bits));
  }
  // The number as a part of the largest that its bits can hold.
  double ReadFraction(int bits) { return Read(bits) / static_cast<double>(MaxValue(bits)); }
  void AlignToByte() { position_ = (position_ + 7) / 8 * 8; }

  bool overran() const { return position_ > uint64_t{data_.size()} * 8; }

 private:
  static uint64_t MaxValue(int bits) { return (uint64_t{1} << bits) - 1; }

  ByteSpan data_;
  uint64_t position_;
};

}  // namespace zolf::vexel
