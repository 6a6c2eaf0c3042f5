// A file system as open files use it: with one call for each need, whichever slots it has.
#pragma once

#include <atomic>

#include "io/files/file_sys_slots.h"
#include "runtime/bytes.h"

namespace zolf {

// Shared by a thread's files of one file system. Its operations raise their failures.
class KSFileSysInterface : public RefCounted {
 public:
  explicit KSFileSysInterface(KSFileSys fs) : fs_(fs) {}

  // Raises kErrFileIO once the file system is unregistered: its code may be gone.
  KSFileSys record() const {
    const KSFileSys fs = fs_;
    Require(fs, kErrFileIO);
    return fs;
  }
  bool Is(KSFileSys fs) const { return fs_ == fs; }
  bool is_revoked() const { return Is(nullptr); }
  void Revoke() { fs_ = nullptr; }

  bool CanOpen() const;
  KSMDFile Open(KSPathName path, KSFileMode mode) const;
  void Close(KSMDFile file) const;
  void Flush(KSMDFile file) const;

  // The count is short at the end of the file, or when the file system took no more.
  size_t Read(KSMDFile file, uint64_t offset, MutableByteSpan out) const;
  size_t Write(KSMDFile file, uint64_t offset, ByteSpan bytes) const;

  uint64_t GetEOF(KSMDFile file) const;
  void SetEOF(KSMDFile file, uint64_t length) const;

  uint32_t GetFlags(KSMDFile file) const;
  uint32_t SetMode(KSMDFile file, uint32_t bits, uint32_t mask) const;

 private:
  void SetPos(KSMDFile file, uint64_t position) const;

  std::atomic<KSFileSys> fs_;
};

}  // namespace zolf
