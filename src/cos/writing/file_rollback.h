// Putting a file's bytes back when a save into it fails.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/file.h"

namespace zolf {

// Unless it is dismissed, its destructor restores the file, as far as the file system lets it.
class FileRollback {
 public:
  // The save will change nothing before `first_changed`. The bytes from there on are kept in
  // memory.
  FileRollback(KSFile file, uint64_t first_changed);
  FileRollback(const FileRollback&) = delete;
  FileRollback& operator=(const FileRollback&) = delete;
  ~FileRollback();

  void Dismiss() { file_ = nullptr; }

 private:
  KSFile file_;
  const uint64_t first_changed_;
  Bytes old_tail_;
};

}  // namespace zolf
