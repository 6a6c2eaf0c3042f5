// Takes the fields of a box or marker segment off the front of its bytes.
#pragma once

#include "runtime/bytes.h"
#include "runtime/error.h"

namespace zolf::jpx {

// Raises kErrFileIO when the bytes run out.
class BigEndianReader {
 public:
  explicit BigEndianReader(ByteSpan bytes) : rest_(bytes) {}

  size_t left() const { return rest_.size(); }

  ByteSpan Take(size_t count) {
    Require(count <= left(), kErrFileIO);
    return std::exchange(rest_, rest_.subspan(count)).first(count);
  }
  ByteSpan TakeRest() { return Take(left()); }

  template <class Number>
  Number Read(size_t size = sizeof(Number)) {
    uint64_t value = 0;
    for (const uint8_t byte : Take(size)) value = value << 8 | byte;
    return static_cast<Number>(value);
  }

 private:
  ByteSpan rest_;
};

// A depth field holds the number of bits less one, and a sign flag above them.
inline uint8_t DepthOf(uint8_t field) { return static_cast<uint8_t>((field & 0x7F) + 1); }

}  // namespace zolf::jpx
