// The state of one opened file, and the handles that share it.
#pragma once

#include <memory>
#include <mutex>

#include "io/caches/file_cache.h"
#include "io/files/file_client.h"
#include "io/files/file_entries.h"
#include "io/files/statics.h"
#include "io/files/streaming.h"

namespace zolf {

// Operations raise their failures; on a file that is no longer open that is kErrFileIO.
class FileNumDesc : public RefCounted {
 public:
  explicit FileNumDesc(Ref<KSFileSysInterface> interface) : file_{std::move(interface)} {}
  ~FileNumDesc() override;

  // Makes the first handle, and then more that share the file.
  KSFile Open(KSPathName path, KSFileMode mode);
  KSFile AddHandle(KSFileMode mode);
  // The last handle closes the file. Gives the first failure.
  KSErrorCode CloseHandle(_t_KSFile& handle, bool remove);
  // Closes every handle, at the end of the thread.
  void Abandon();
  // Gives the path back while its file system is still there to take it.
  void ReleasePath();

  void Reopen(KSFileMode mode);
  void Rename(KSPathName new_path);
  // Names the open file by another path name of its file system, which is copied; nothing moves.
  void SetPath(KSPathName new_path);
  bool IsSameFile(KSPathName other) const;

  // Bits of `flags` other than kKSFileAllowPartialReads are the file's modes for the call.
  size_t Read(uint64_t offset, MutableByteSpan out, uint32_t flags);
  size_t Write(uint64_t offset, ByteSpan bytes, uint32_t flags = 0);
  uint64_t GetEOF();
  void SetEOF(uint64_t length);
  void Flush();

  // False when the client was there already.
  bool AddClient(KSFileReadClient* client);
  bool AddClient(KSFileWriteClient* client);
  void RemoveClient(KSFileReadClient* client);
  void RemoveClient(KSFileWriteClient* client);
  bool HasClients();
  void TellReaders(uint64_t offset, uint64_t count);

  const KSFileSysInterface& interface() const { return *file_.fs; }
  KSFileSys fs() const { return file_.fs->record(); }
  KSMDFile md_file() const { return file_.handle; }
  KSPathName path() const { return path_; }
  KSFile first_handle() const;
  FileCache& cache() const;
  StreamingState& streaming() { return streaming_; }

 private:
  void TellWriters(uint64_t offset, uint64_t count);
  KSErrorCode CloseFile(bool remove);
  void ReopenByPath(KSFileMode mode);
  void OpenLowLevelFile(KSFileMode mode);

  LowLevelFile file_;
  bool is_open_ = false;
  KSPathName path_ = nullptr;
  KSFileMode mode_ = 0;
  std::unique_ptr<FileCache> cache_;
  Vector<_t_KSFile*> handles_;
  Ref<OpenFileList> list_;
  StreamingState streaming_;

  // Recursive, because a writer that is told to write tells the readers in turn.
  std::recursive_mutex clients_lock_;
  Vector<KSFileReadClient*> readers_;
  Vector<KSFileWriteClient*> writers_;
};

// The record of a handle that has one, open or not; raises kErrFileIO for any other.
_t_KSFile& RecordOf(KSFile file);
// Raises kErrFileIO unless the handle is open.
FileNumDesc& DescriptorOf(KSFile file);

}  // namespace zolf

// Being open counts as one reference, and so does each client. Outside the library the record is
// known only by its number, which is stale once the record goes.
struct _t_KSFile : zolf::RefCounted {
  _t_KSFile();
  ~_t_KSFile() override;
  _t_KSFile(const _t_KSFile&) = delete;
  _t_KSFile& operator=(const _t_KSFile&) = delete;

  const KSFile number;
  zolf::Ref<zolf::FileNumDesc> descriptor;
  bool is_open = true;
  KSFileMode mode = 0;
  uint64_t position = 0;
  std::optional<uint64_t> range_length;
  zolf::KSFilePushProc push_proc = nullptr;
  void* push_data = nullptr;
};
