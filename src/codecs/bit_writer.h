// Writes codes into a stream, most significant bit first.
#pragma once

#include "io/streams/stream.h"

namespace zolf {

class StreamBitWriter {
 public:
  explicit StreamBitWriter(Stream& sink) : sink_(sink) {}

  // `value` must fit in `length` bits, of which there are at most 24.
  void Put(uint32_t value, int length) {
    bits_ = bits_ << length | value;
    for (count_ += length; count_ >= 8;) sink_.Put(static_cast<uint8_t>(bits_ >> (count_ -= 8)));
  }

  // Writes zeros until the next bit is the given one of its byte.
  void PadTo(int bit) { Put(0, (bit - count_) & 7); }

 private:
  Stream& sink_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

}  // namespace zolf
