#include "cos/writing/file_rollback.h"

#include "cos/reading/file_cursor.h"
#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {

FileRollback::FileRollback(KSFile file, uint64_t first_changed)
    : file_(file), first_changed_(first_changed) {
  FileCursor tail(file, first_changed);
  old_tail_ = tail.ReadRange(0, tail.size());
}

FileRollback::~FileRollback() {
  if (!file_) return;
  // The save's own failure is the one to report. Cutting comes first, since it frees space.
  Try([this] { KSFileSetEOF64(file_, first_changed_ + old_tail_.size()); });
  Try([this] {
    WriteFileAt(file_, first_changed_, old_tail_);
    KSFileHardFlush(file_);
  });
}

}  // namespace zolf
