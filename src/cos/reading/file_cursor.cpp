#include "cos/reading/file_cursor.h"

#include <algorithm>

#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kBlockSize = 16384;
constexpr size_t kKeptBlocks = 4;
// Asking for much more than is needed would keep a reader waiting.
constexpr size_t kProgressiveBlockSize = 4096;

}  // namespace

FileCursor::FileCursor(KSFile file, uint64_t base_offset)
    : file_(file),
      base_offset_(base_offset),
      size_(std::max<uint64_t>(KSFileGetEOF64(file), base_offset) - base_offset),
      progressive_((KSFileGetFlags(file) & (kKSFileSlowTransfer | kKSFileSlowConnect)) != 0),
      blocks_(progressive_ ? 1 : kKeptBlocks) {}

bool FileCursor::IsNear(uint64_t offset) const {
  return offset - Tell() < (progressive_ ? 0 : Window().size());
}

Bytes FileCursor::ReadRange(uint64_t start, uint64_t length) {
  Require(start <= size_ && length <= size_ - start, kErrUnexpectedEndOfFile);
  Bytes bytes;
  bytes.ResizeForOverwrite(length);  // every byte is read into, or this raises
  Seek(start);
  Require(Read(bytes.data(), bytes.size()) == length, kErrUnexpectedEndOfFile);
  return bytes;
}

// The kept block that starts there, or the one least recently used, emptied.
FileCursor::Block& FileCursor::BlockFor(uint64_t start) {
  Block* oldest = &blocks_.front();
  for (Block& block : blocks_) {
    if (!progressive_ && block.size > 0 && block.start == start) return block;
    if (block.last_use < oldest->last_use) oldest = &block;
  }
  oldest->size = 0;
  return *oldest;
}

bool FileCursor::Refill() {
  const uint64_t position = Tell();
  if (position >= size_) return false;
  // Whole blocks serve a walk that goes backwards through the file as well as one that goes on.
  const uint64_t start = progressive_ ? position : position - position % kBlockSize;
  SetWindow({}, position);
  Block& block = BlockFor(start);
  // A block gets its room when first filled, so a small file or a short read maps no more; the
  // room is never read past what was read into it.
  if (block.bytes.empty())
    block.bytes.ResizeForOverwrite(progressive_ ? kProgressiveBlockSize : kBlockSize);
  if (block.size <= position - start) {
    const size_t wanted = std::min<uint64_t>(block.bytes.size(), size_ - start);
    block.size = KSFileReadAtOffset(file_, base_offset_ + start, block.bytes.data(), wanted,
                                    progressive_ ? kKSFileAllowPartialReads : 0);
    block.start = start;
    if (block.size <= position - start) {
      block.size = 0;
      return false;
    }
  }
  block.last_use = ++uses_;
  SetWindow({block.bytes.data(), block.size}, start);
  Advance(position - start);
  return true;
}

}  // namespace zolf
