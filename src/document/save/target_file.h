// The file that a save writes, and its way into the target's place.
#pragma once

#include "io/files/file.h"
#include "runtime/error.h"

namespace zolf {

// Whether a file system takes care of a save onto an open file by itself.
bool IsSelfReplacing(KSFileSys file_sys);

// Both answer false on the remote file systems that cannot tell.
bool PDDocSaveIsSameFile(KSFile file, const PathName& path);
bool PDDocSaveTargetIsOpen(const PathName& path);

// Whether a temporary file next to the path can be renamed onto it.
bool CanWriteThroughSibling(const PathName& path);
// The same where the file system does not replace its files by itself.
bool CanReplaceAtomically(const PathName& path);

// False also when that cannot be told.
bool IsMissing(const PathName& path);

// A rename would replace even a file that is read-only or in use. This gives the error that opening
// the path for writing would, or 0, and changes nothing.
KSErrorCode ProbeTarget(const PathName& path);

// Until Commit, destroying this removes what was written.
class TargetFile {
 public:
  enum class Way { kThroughSibling, kDirect };

  // Raises the file system's error.
  TargetFile(const PathName& target, Way way);

  KSFile get() const { return file_.get(); }
  const PathName& sibling() const { return sibling_; }

  // The open file that stands at the target now. Where the file system renames onto no file that
  // is there (kErrFileExists), Commit moves it aside first, and back if the new file cannot take
  // its place.
  void SetDisplaced(KSFile file) { displaced_ = file; }
  // Whether Commit did so: the displaced file is then at a temporary path, to be removed.
  bool moved_aside() const { return moved_aside_; }

  // Makes the file the target, for good, and leaves it open for reading; with `flush_volume`, the
  // folder of a file renamed into place is flushed too. A second call does nothing.
  void Commit(bool flush_volume = true);
  // What went wrong when the folder was flushed. The file is in place all the same.
  KSErrorCode durability_error() const { return durability_error_; }

  // After Commit: closes the file, or gives it away open.
  void Close() { RaiseIfError(file_.Close()); }
  KSFile Release();

 private:
  bool MoveAsideAndRename();

  const PathName target_;
  PathName sibling_;
  File file_;
  KSFile displaced_ = nullptr;
  bool moved_aside_ = false;
  bool committed_ = false;
  KSErrorCode durability_error_ = kNoError;
};

}  // namespace zolf
