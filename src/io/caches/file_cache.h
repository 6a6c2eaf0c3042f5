// What stands between an open file and its file system. The kind is chosen when the file opens.
#pragma once

#include <memory>
#include <span>

#include "io/files/file_sys_interface.h"

namespace zolf {

// A file system's own view of an open file. A reopen or rename may change the handle.
struct LowLevelFile {
  Ref<KSFileSysInterface> fs;
  KSMDFile handle = nullptr;

  size_t Read(uint64_t offset, MutableByteSpan out) const { return fs->Read(handle, offset, out); }
  size_t Write(uint64_t offset, ByteSpan bytes) const { return fs->Write(handle, offset, bytes); }
  uint64_t GetEOF() const { return fs->GetEOF(handle); }
  void SetEOF(uint64_t length) const { fs->SetEOF(handle, length); }
};

// Operations raise their failures, and may be called on any thread.
class FileCache : public KSAlloc {
 public:
  virtual ~FileCache() = default;

  virtual size_t Read(uint64_t offset, MutableByteSpan out, bool allow_partial) = 0;
  virtual size_t Write(uint64_t offset, ByteSpan bytes) = 0;
  virtual uint64_t GetEOF() = 0;
  virtual void SetEOF(uint64_t length) = 0;
  virtual void Flush() {}
  // Whether a short read always means the end of the file.
  virtual bool FillsRequests() const { return false; }

  // For a file that arrives in pieces. The token, if wanted, is 0 when nothing is left to wait for.
  virtual uint64_t RequestRanges(KSFile /*handle*/, std::span<const BlockPair32> /*ranges*/,
                                 bool /*wants_token*/) {
    return 0;
  }
  // Told the token of a request once all of its bytes have come, unless that was before the
  // request returned.
  using ArrivalProc = void (*)(uint64_t token, void* client_data);
  virtual void SetArrivalProc(ArrivalProc /*proc*/, void* /*client_data*/) {}
  // Time to send what waits to be asked for.
  virtual void Idle() {}
  // The handle that the file system is to push the bytes into.
  virtual void SetHandle(KSFile /*handle*/) {}
  virtual void Push(uint64_t /*offset*/, ByteSpan /*bytes*/) {}
  virtual bool HasOutstandingRequests() const { return false; }
  virtual bool SetRequestLimit(uint32_t /*limit*/) { return false; }
};

// `file` outlives the cache.
std::unique_ptr<FileCache> ChooseCache(const LowLevelFile& file, KSFileMode mode);

}  // namespace zolf
