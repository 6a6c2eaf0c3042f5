// A checked cursor over big-endian bytes and bits.
#pragma once

#include <cstdint>

#include "codecs/jbig2/failure.h"
#include "runtime/containers.h"

namespace zolf::jbig2 {

// `count` bits of a flags field, from bit `first` upwards.
constexpr unsigned BitField(uint32_t flags, int first, int count = 1) {
  return flags >> first & ((1u << count) - 1);
}

// Reading whole bytes passes over the rest of a byte whose first bits were read.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan data) : rest_(data) {}

  ByteSpan rest() const { return rest_; }

  ByteSpan ReadBytes(size_t count) {
    Expect(count <= rest_.size(), "the data is complete", Failure::Kind::kEndOfData);
    const ByteSpan bytes = rest_.first(count);
    rest_ = rest_.subspan(count);
    bits_left_ = 0;
    return bytes;
  }

  uint32_t ReadNumber(size_t size) {
    uint32_t value = 0;
    for (const uint8_t byte : ReadBytes(size)) value = value << 8 | byte;
    return value;
  }

  uint8_t ReadByte() { return ReadBytes(1)[0]; }
  uint32_t Read16() { return ReadNumber(2); }
  uint32_t Read32() { return ReadNumber(4); }
  int32_t ReadSigned32() { return static_cast<int32_t>(Read32()); }

  uint32_t ReadBit() {
    if (bits_left_ == 0) {
      byte_ = ReadByte();
      bits_left_ = 8;
    }
    return BitField(byte_, --bits_left_);
  }

  uint32_t ReadBits(unsigned count) {
    uint32_t value = 0;
    while (count-- > 0) value = value << 1 | ReadBit();
    return value;
  }

  void AlignToByte() { bits_left_ = 0; }

 private:
  ByteSpan rest_;
  uint8_t byte_ = 0;
  int bits_left_ = 0;
};

}  // namespace zolf::jbig2
