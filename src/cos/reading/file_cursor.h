// The lexer's input over a file.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "syntax/byte_cursor.h"
#include "zolf/file.h"

namespace zolf {

// Positions count from `base_offset`. It does not notice writes to the file.
class FileCursor final : public ByteCursor {
 public:
  FileCursor(KSFile file, uint64_t base_offset);

  uint64_t size() const { return size_; }
  // Whether the file arrives piece by piece, so that reading may raise kErrBytesNotReady.
  bool is_progressive() const { return progressive_; }

  // Whether bytes up to `offset` can be had at no more cost than reading on.
  bool IsNear(uint64_t offset) const;
  // Raises unless the file has all of the range.
  Bytes ReadRange(uint64_t start, uint64_t length);

 private:
  struct Block {
    uint64_t start = 0;
    size_t size = 0;  // of the bytes read
    uint64_t last_use = 0;
    Bytes bytes;
  };

  bool Refill() override;
  void SeekOutsideWindow(uint64_t offset) override { SetWindow({}, offset); }
  Block& BlockFor(uint64_t start);

  KSFile file_;
  uint64_t base_offset_;
  uint64_t size_;
  bool progressive_;
  // Loading goes back and forth between a few places, such as an object stream's dictionary, its
  // length and the objects that refer to it; so the last few blocks are kept. A file that arrives
  // piece by piece has one, which is read again each time.
  Vector<Block> blocks_;
  uint64_t uses_ = 0;
};

}  // namespace zolf
