/*
 * Moves the cursor inside the current block when it can and otherwise asks the client's stream.
 */
#include "fontkit/input.h"

namespace zolf {

void FkInput::Seek(int64_t offset) {
  if (start_ && offset >= block_offset_ && offset <= block_offset_ + (end_ - start_)) {
    next_ = start_ + (offset - block_offset_);
    return;
  }
  if (offset < 0 || callbacks_->seek(callbacks_, stream_, offset) != 0) FkFail(error_);
  start_ = next_ = end_ = nullptr;
  block_offset_ = offset;
}

void FkInput::Refill() {
  // Must be taken before the pointers change, as Offset() is computed from them; it becomes the
  // new block's start.
  const int64_t offset = Offset();
  const char* bytes = nullptr;
  const size_t count = callbacks_->read(callbacks_, stream_, &bytes);
  if (count == 0 || !bytes) FkFail(error_);
  start_ = next_ = reinterpret_cast<const uint8_t*>(bytes);
  end_ = start_ + count;
  block_offset_ = offset;
}

}  // namespace zolf
