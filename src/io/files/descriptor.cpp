/*
 * Keeps one low-level file open for several handles and closes it when the last one goes. A KSFile
 * leads through the handle table to its record, whose counted reference keeps the shared
 * FileNumDesc alive; the descriptor points back at its records without owning them. Reads and
 * writes go through the cache chosen at open, after writer clients are asked for what they hold
 * back and, before a write, readers are warned.
 */
#include "io/files/descriptor.h"

#include <algorithm>
#include <limits>

#include "io/files/handle_table.h"

namespace zolf {
namespace {

constexpr uint64_t kWholeFile = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kAllModeBits = 0xFFFFFFFF;

KSFileMode WithoutCreate(KSFileMode mode) { return mode & ~kKSFileCreate; }

// Runs every step of a close, and keeps the first failure.
class FirstError {
 public:
  template <class Step>
  void Run(Step step) {
    const KSErrorCode code = Try(step);
    if (code_ == kNoError) code_ = code;
  }
  KSErrorCode code() const { return code_; }

 private:
  KSErrorCode code_ = kNoError;
};

// Sets a call's mode bits on the file until the call is done; none leaves the file alone.
class ModesForCall {
 public:
  ModesForCall(const KSFileSysInterface& fs, KSMDFile file, uint32_t modes)
      : fs_(fs), file_(file), set_(modes != 0) {
    // The full mask replaces the mode word instead of adding to it: with 2 set before and 8 asked
    // for, the file has 8 during the call, then 2 again.
    if (set_) previous_ = fs_.SetMode(file_, modes, kAllModeBits);
  }
  ModesForCall(const ModesForCall&) = delete;
  ModesForCall& operator=(const ModesForCall&) = delete;
  ~ModesForCall() {
    if (set_) fs_.SetMode(file_, previous_, kAllModeBits);
  }

 private:
  const KSFileSysInterface& fs_;
  KSMDFile file_;
  bool set_;
  uint32_t previous_ = 0;
};

}  // namespace

_t_KSFile& RecordOf(KSFile file) {
  _t_KSFile* record = file_handles::Find(file);
  Require(record != nullptr, kErrFileIO);
  return *record;
}

FileNumDesc& DescriptorOf(KSFile file) {
  _t_KSFile& record = RecordOf(file);
  Require(record.is_open, kErrFileIO);
  return *record.descriptor;
}

KSFile FileNumDesc::first_handle() const {
  return handles_.empty() ? nullptr : handles_.front()->number;
}

FileNumDesc::~FileNumDesc() { ReleasePath(); }

void FileNumDesc::ReleasePath() {
  // The destructor runs this too, so a failure is swallowed; the path is nulled before the
  // release, so a second call does nothing.
  Try([&] {
    if (path_) KSFileSysReleasePathName(fs(), std::exchange(path_, nullptr));
  });
}

FileCache& FileNumDesc::cache() const {
  // Both are tested because a failed reopen closes the file but keeps the cache object.
  Require(is_open_ && cache_, kErrFileIO);
  return *cache_;
}

void FileNumDesc::OpenLowLevelFile(KSFileMode mode) {
  file_.handle = file_.fs->Open(path_, mode);
  is_open_ = true;
  mode_ = WithoutCreate(mode);
}

KSFile FileNumDesc::Open(KSPathName path, KSFileMode mode) {
  path_ = KSFileSysCopyPathName(fs(), path);
  OpenLowLevelFile(mode);
  // From here a raise must unlist the file, drop the cache and close it. If the open itself
  // raised, only the path copy exists, and the destructor releases that.
  ScopeExit undo([&] { CloseFile(false); });
  list_ = FileStatics().open_files;
  {
    const std::lock_guard hold(list_->lock);
    list_->files.push_back(this);
  }
  cache_ = ChooseCache(file_, mode);
  const KSFile handle = AddHandle(mode);
  undo.Dismiss();
  return handle;
}

KSFile FileNumDesc::AddHandle(KSFileMode mode) {
  const KSFileMode missing = mode & ~mode_ & (kKSFileRead | kKSFileWrite);
  if (missing != 0) {
    // Handles share the descriptor's mode, so the file is opened again for both.
    KSAssertFailed(__FILE__, __LINE__, "SharedOpenWithWriteError");
    // Done before the record is made, so that a refused reopen leaves no new handle behind.
    Reopen(mode_ | missing);
  }
  Ref<_t_KSFile> handle = MakeRef<_t_KSFile>();
  handle->descriptor = Ref(this);
  handle->mode = WithoutCreate(mode);
  handles_.push_back(handle.get());
  if (cache_) cache_->SetHandle(first_handle());
  // The leaked reference is the one that stands for being open; CloseHandle adopts it back.
  return handle.Leak()->number;
}

KSErrorCode FileNumDesc::CloseHandle(_t_KSFile& handle, bool remove) {
  // Takes over the reference that AddHandle leaked. Declared first so that it is dropped last,
  // since the record, and this descriptor with it, may go then.
  const auto last_reference = Ref<_t_KSFile>::Adopt(&handle);
  FirstError error;
  {
    const std::lock_guard hold(clients_lock_);
    for (KSFileWriteClient* writer : writers_) error.Run([&] { writer->FileWillClose(); });
  }
  handle.is_open = false;
  std::erase(handles_, &handle);
  // The file stays where it is while another handle uses it.
  if (remove && !handles_.empty())
    KSAssertFailed(__FILE__, __LINE__, "!removeAfterClose || (mOpenCount == 0)");
  if (cache_) cache_->SetHandle(first_handle());
  if (is_open_ && (mode_ & kKSFileWrite)) error.Run([&] { cache().Flush(); });
  if (handles_.empty()) {
    {
      const std::lock_guard hold(clients_lock_);
      for (KSFileReadClient* reader : readers_) reader->FileClosed();
    }
    error.Run([&] { RaiseIfError(CloseFile(remove)); });
  }
  return error.code();
}

KSErrorCode FileNumDesc::CloseFile(bool remove) {
  if (list_) {
    const std::lock_guard hold(list_->lock);
    std::erase(list_->files, this);
  }
  cache_.reset();
  const KSErrorCode code = Try([&] {
    // Marked closed before the attempt, so a Close that raises is not repeated. Such a raise also
    // skips the removal.
    if (std::exchange(is_open_, false)) file_.fs->Close(file_.handle);
    if (remove) RaiseIfError(KSFileSysRemove(fs(), path_));
  });
  ReleasePath();
  return code;
}

// CloseHandle takes the handle off handles_, which ends the loop. The last close may drop the
// final reference to this descriptor, so the caller must hold its own.
void FileNumDesc::Abandon() {
  while (!handles_.empty()) CloseHandle(*handles_.back(), false);
}

void FileNumDesc::Reopen(KSFileMode mode) {
  if (is_open_ && (mode_ & kKSFileWrite)) {
    TellWriters(0, kWholeFile);
    cache().Flush();
  }
  // Stays this way when there is no reopen slot or the file is closed, and a slot may answer it
  // too; each case leads to ReopenByPath.
  KSErrorCode error = kErrMethodUnavailable;
  if (const auto reopen = FindSlot(fs(), &KSFileSysRec::reopen); reopen && is_open_) {
    error = kNoError;
    const KSMDFile reopened = reopen(file_.handle, mode, &error);
    if (error == kNoError && reopened) file_.handle = reopened;
  }
  if (error == kErrMethodUnavailable) {
    ReopenByPath(mode);
  } else {
    RaiseIfError(error);
    mode_ = WithoutCreate(mode);
  }
  TellReaders(0, kWholeFile);
  if (mode & kKSFileCreate) {
    cache_ = ChooseCache(file_, mode);
    cache_->SetHandle(first_handle());
  }
}

void FileNumDesc::ReopenByPath(KSFileMode mode) {
  // Outside the Try below, so a failed flush raises while the file is still open in its old mode.
  if (is_open_ && (mode_ & kKSFileWrite)) file_.fs->Flush(file_.handle);
  // If the new mode is refused, mode_ still has the old one without its create bit, and that is
  // tried next. The first error is raised even when going back works.
  const KSErrorCode error = Try([&] {
    if (std::exchange(is_open_, false)) file_.fs->Close(file_.handle);
    OpenLowLevelFile(mode);
  });
  if (error == kNoError) return;
  // Back to the old mode; a file that cannot be opened even so is closed for good.
  if (Try([&] { OpenLowLevelFile(mode_); }) != kNoError)
    KSAssertFailed(__FILE__, __LINE__, "fileError2 == 0");
  Raise(error);
}

bool FileNumDesc::IsSameFile(KSPathName other) const {
  return is_open_ && RequireSlot(fs(), &KSFileSysRec::isSameFile)(file_.handle, path_, other);
}

void FileNumDesc::SetPath(KSPathName new_path) {
  // Copied before the old path is released, so a failed copy changes nothing and new_path may be
  // the file's own path.
  KSPathName copy = KSFileSysCopyPathName(fs(), new_path);
  Require(copy != nullptr, kErrNoMemory);
  if (path_) KSFileSysReleasePathName(fs(), path_);
  path_ = copy;
}

void FileNumDesc::Rename(KSPathName new_path) {
  Require(is_open_, kErrFileIO);
  if (mode_ & kKSFileWrite) {
    TellWriters(0, kWholeFile);
    cache().Flush();
  }
  if (IsSameFile(new_path)) return;
  const auto rename = RequireSlot(fs(), &KSFileSysRec::rename);
  // Copied first, so that nothing can fail once the file has moved.
  KSPathName spare = KSFileSysCopyPathName(fs(), new_path);
  // Releases whatever spare holds at the end: the unused copy after a failure, the old path after
  // the swap.
  const ScopeExit release([&] { KSFileSysReleasePathName(fs(), spare); });
  // Holds even if the rename fails. CloseHandle then skips its cache flush, so pending writes had
  // to go out above.
  mode_ = kKSFileRead;
  RaiseIfError(rename(&file_.handle, path_, new_path));
  std::swap(path_, spare);
}

size_t FileNumDesc::Read(uint64_t offset, MutableByteSpan out, uint32_t flags) {
  TellWriters(offset, out.size());
  const bool allow_partial = (flags & kKSFileAllowPartialReads) != 0;
  FileCache& source = cache();
  const ModesForCall modes(*file_.fs, file_.handle, flags & ~kKSFileAllowPartialReads);
  return source.Read(offset, out, allow_partial);
}

size_t FileNumDesc::Write(uint64_t offset, ByteSpan bytes, uint32_t flags) {
  // What a stream still holds back was written earlier, and must not land on top of this.
  TellWriters(offset, bytes.size());
  TellReaders(offset, bytes.size());
  FileCache& target = cache();
  const ModesForCall modes(*file_.fs, file_.handle, flags & ~kKSFileAllowPartialReads);
  return target.Write(offset, bytes);
}

uint64_t FileNumDesc::GetEOF() {
  TellWriters(0, kWholeFile);
  return cache().GetEOF();
}

void FileNumDesc::SetEOF(uint64_t length) {
  // Covers everything from the new end onwards: offset plus count comes to exactly the 64-bit
  // maximum, so the sum cannot wrap.
  TellWriters(length, kWholeFile - length);
  TellReaders(length, kWholeFile - length);
  cache().SetEOF(length);
}

void FileNumDesc::Flush() {
  // Each step feeds the next: clients into the cache, the cache into the file system, and then the
  // file system's own flush.
  TellWriters(0, kWholeFile);
  cache().Flush();
  file_.fs->Flush(file_.handle);
}

bool FileNumDesc::AddClient(KSFileReadClient* client) {
  const std::lock_guard hold(clients_lock_);
  if (std::ranges::find(readers_, client) != readers_.end()) return false;
  readers_.push_back(client);
  return true;
}

bool FileNumDesc::AddClient(KSFileWriteClient* client) {
  const std::lock_guard hold(clients_lock_);
  if (std::ranges::find(writers_, client) != writers_.end()) return false;
  writers_.push_back(client);
  return true;
}

void FileNumDesc::RemoveClient(KSFileReadClient* client) {
  const std::lock_guard hold(clients_lock_);
  std::erase(readers_, client);
}

void FileNumDesc::RemoveClient(KSFileWriteClient* client) {
  const std::lock_guard hold(clients_lock_);
  std::erase(writers_, client);
}

bool FileNumDesc::HasClients() {
  const std::lock_guard hold(clients_lock_);
  return !readers_.empty() || !writers_.empty();
}

void FileNumDesc::TellReaders(uint64_t offset, uint64_t count) {
  // The lock is held through the callbacks, so RemoveClient on another thread waits until a
  // running round is over.
  const std::lock_guard hold(clients_lock_);
  for (KSFileReadClient* reader : readers_) reader->RangeWillChange(offset, count);
}

void FileNumDesc::TellWriters(uint64_t offset, uint64_t count) {
  const std::lock_guard hold(clients_lock_);
  for (KSFileWriteClient* writer : writers_) writer->RangeNeeded(offset, count);
}

void KSFileAddReadClient(KSFile file, KSFileReadClient* client) {
  // A client added twice is there once, and holds the handle once.
  if (DescriptorOf(file).AddClient(client)) RecordOf(file).AddRef();
}

void KSFileAddWriteClient(KSFile file, KSFileWriteClient* client) {
  // A client added twice is there once, and holds the handle once.
  if (DescriptorOf(file).AddClient(client)) RecordOf(file).AddRef();
}

void KSFileRemoveReadClient(KSFile file, KSFileReadClient* client) {
  _t_KSFile& record = RecordOf(file);
  // Works on a closed handle too, as the client's reference kept the record. Call it once for each
  // successful add; the release comes last because it may destroy the record.
  record.descriptor->RemoveClient(client);
  record.ReleaseRef();
}

void KSFileRemoveWriteClient(KSFile file, KSFileWriteClient* client) {
  _t_KSFile& record = RecordOf(file);
  record.descriptor->RemoveClient(client);
  record.ReleaseRef();
}

void KSFileInvalidateRange(KSFile file, uint64_t offset, uint64_t count) {
  DescriptorOf(file).TellReaders(offset, count);
}

}  // namespace zolf

_t_KSFile::_t_KSFile() : number(zolf::file_handles::Add(this)) {}

_t_KSFile::~_t_KSFile() { zolf::file_handles::Remove(number); }
