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
  bool Refill() override;
  void SeekOutsideWindow(uint64_t offset) override { SetWindow({}, offset); }

  KSFile file_;
  uint64_t base_offset_;
  uint64_t size_;
  bool progressive_;
  Bytes buffer_;
};

}  // namespace zolf
