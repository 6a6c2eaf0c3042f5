#include "cos/reading/file_cursor.h"

#include <algorithm>

#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kBlockSize = 16384;
// Asking for much more than is needed would keep a reader waiting.
constexpr size_t kProgressiveBlockSize = 4096;

}  // namespace

FileCursor::FileCursor(KSFile file, uint64_t base_offset)
    : file_(file),
      base_offset_(base_offset),
      size_(std::max<uint64_t>(KSFileGetEOF64(file), base_offset) - base_offset),
      progressive_((KSFileGetFlags(file) & (kKSFileSlowTransfer | kKSFileSlowConnect)) != 0),
      buffer_(progressive_ ? kProgressiveBlockSize : kBlockSize) {}

bool FileCursor::IsNear(uint64_t offset) const {
  return offset - Tell() < (progressive_ ? 0 : Window().size());
}

Bytes FileCursor::ReadRange(uint64_t start, uint64_t length) {
  Require(start <= size_ && length <= size_ - start, kErrUnexpectedEndOfFile);
  Bytes bytes(length);
  Seek(start);
  Require(Read(bytes.data(), bytes.size()) == length, kErrUnexpectedEndOfFile);
  return bytes;
}

bool FileCursor::Refill() {
  const uint64_t position = Tell();
  if (position >= size_) return false;
  // Whole blocks serve a walk that goes backwards through the file as well as one that goes on.
  const uint64_t start = progressive_ ? position : position - position % kBlockSize;
  const size_t wanted = std::min<uint64_t>(buffer_.size(), size_ - start);
  SetWindow({}, position);
  const size_t count = KSFileReadAtOffset(file_, base_offset_ + start, buffer_.data(), wanted,
                                          progressive_ ? kKSFileAllowPartialReads : 0);
  if (count <= position - start) return false;
  SetWindow({buffer_.data(), count}, start);
  Advance(position - start);
  return true;
}

}  // namespace zolf
