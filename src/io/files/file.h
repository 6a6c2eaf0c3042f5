// An open file as a value whose copies share it, and a scope for a file's run-time mode.
#pragma once

#include "io/files/file_entries.h"
#include "io/files/path_name.h"

namespace zolf {

inline constexpr KSFileMode kReadWrite = kKSFileRead | kKSFileWrite;
inline constexpr KSFileMode kCreateReadWrite = kReadWrite | kKSFileCreate;

class File {
 public:
  // What happens when the last copy goes.
  enum class Disposal { kLeaveOpen, kClose, kCloseAndRemove };

  File() = default;
  // Raises the error of the open.
  File(const PathName& path, KSFileMode mode, Disposal disposal = Disposal::kClose);
  File(KSFile file, Disposal disposal);
  // A new empty file that goes with the last copy. Raises kErrCannotCreateTempFile.
  static File Temporary(KSFileSys fs, KSFileMode mode = kCreateReadWrite);

  // Null once closed.
  KSFile get() const { return record_ ? record_->file : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  PathName GetPathName() const { return record_ ? record_->path : PathName(); }
  KSFileSys GetFileSys() const { return GetPathName().GetFileSys(); }
  uint64_t GetEOF64() const { return KSFileGetEOF64(get()); }

  void SetDisposal(Disposal disposal) { record_->disposal = disposal; }
  // The file is closed whatever the answer, but removed only after a clean close.
  KSErrorCode Close();
  KSErrorCode Rename(const PathName& path);

 private:
  struct Record : RefCounted {
    ~Record() override;
    KSErrorCode Close();

    KSFile file = nullptr;
    PathName path;
    Disposal disposal = Disposal::kLeaveOpen;
  };

  Ref<Record> record_;
};

// The run-time mode bit that asks the document layer to request no page ahead of its reading.
inline constexpr uint32_t kKSFileNoReadAhead = 8;

// Chooses for a scope whether missing bytes raise kErrBytesNotReady or are waited for.
class KSFileModeBinder {
 public:
  KSFileModeBinder(KSFile file, bool raise, bool active = true);
  KSFileModeBinder(const KSFileModeBinder&) = delete;
  KSFileModeBinder& operator=(const KSFileModeBinder&) = delete;
  ~KSFileModeBinder();

 private:
  KSFile file_;
  KSBool previous_;
};

}  // namespace zolf
