// Reading big-endian values from a client's stream, through the blocks its read procedure hands
// out, without copying them: a move inside the current block only moves the cursor.
#pragma once

#include <cstdint>

#include "fontkit/frame.h"

namespace zolf {

class FkInput {
 public:
  // error is the code a failed seek or an empty read leaves with.
  explicit FkInput(int error) : error_(error) {}

  void Attach(FkStreamCallbacks* callbacks, FkStream* stream) {
    callbacks_ = callbacks;
    stream_ = stream;
    Forget();
  }
  void Forget() {
    next_ = end_ = start_ = nullptr;
    block_offset_ = 0;
  }
  FkStream* stream() const { return stream_; }

  // The stream offset of the next byte.
  int64_t Offset() const { return block_offset_ + (next_ - start_); }
  void Seek(int64_t offset);
  void Skip(int64_t count) { Seek(Offset() + count); }

  uint8_t Byte() {
    if (next_ == end_) Refill();
    return *next_++;
  }
  uint32_t Read(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Byte();
    return value;
  }
  uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
  uint32_t U32() { return Read(4); }

 private:
  void Refill();

  int error_;
  FkStreamCallbacks* callbacks_ = nullptr;
  FkStream* stream_ = nullptr;
  const uint8_t* start_ = nullptr;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  int64_t block_offset_ = 0;  // of start_
};

}  // namespace zolf
