/*
 * Gathers a save's bytes in a buffer and writes them at a running position, or keeps them all when
 * there is no file.
 */
#include "cos/writing/save_output.h"

#include "io/files/file.h"

namespace zolf {

SaveOutput::SaveOutput(KSFile file, uint64_t base_offset, uint64_t position)
    : file_(file), base_offset_(base_offset), position_(position) {
  if (file_) buffer_.reserve(kBufferSize);
}

void SaveOutput::Write(ByteSpan bytes) {
  if (file_ && buffer_.size() + bytes.size() > kBufferSize) Flush();
  // Over a file, a piece of 131072 bytes or more skips the buffer.
  if (!file_ || bytes.size() < kBufferSize) {
    buffer_.append(AsChars(bytes));
    return Drain();
  }
  Flush();
  WriteFileAt(file_, base_offset_ + position_, bytes);
  position_ += bytes.size();
}

void SaveOutput::Flush() {
  if (!file_) return;
  WriteFileAt(file_, base_offset_ + position_, AsBytes(buffer_));
  position_ += buffer_.size();
  buffer_.clear();
}

void SaveOutput::Seek(uint64_t position) {
  // The buffered bytes belong at the old position.
  Flush();
  position_ = position;
}

}  // namespace zolf
