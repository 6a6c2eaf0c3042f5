// Where a save's bytes go: a file, through a large buffer, or just memory.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/file.h"

namespace zolf {

// Any failure to write raises. Nothing is flushed on destruction.
class SaveOutput {
 public:
  // Keeps all bytes in text().
  SaveOutput() = default;
  // Positions count from `base_offset`; writing begins at `position`.
  SaveOutput(KSFile file, uint64_t base_offset, uint64_t position);

  // The bytes not yet written. Append to them, and call Drain now and then.
  String& text() { return buffer_; }
  void Write(ByteSpan bytes);
  void Drain() {
    if (buffer_.size() >= kDrainSize) Flush();
  }
  void Flush();

  uint64_t Tell() const { return position_ + buffer_.size(); }
  // Only over a file.
  void Seek(uint64_t position);

 private:
  // The buffer is flushed before it would grow past its size, and is drained at three quarters,
  // which leaves room for what a writer appends to text() between two drains.
  static constexpr size_t kBufferSize = 128 * 1024;
  static constexpr size_t kDrainSize = kBufferSize / 4 * 3;

  KSFile file_ = nullptr;
  uint64_t base_offset_ = 0;
  uint64_t position_ = 0;  // of the buffer's first byte
  String buffer_;
};

}  // namespace zolf
