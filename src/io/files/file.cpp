/*
 * Gives an open file shared ownership: copies of a File hold one Record, whose disposal decides
 * what happens when the last copy goes, while KSFileModeBinder sets a mode bit for a scope and
 * then restores it.
 */
#include "io/files/file.h"

#include "runtime/error.h"

namespace zolf {

File::Record::~Record() {
  if (disposal != Disposal::kLeaveOpen) Close();
}

KSErrorCode File::Record::Close() {
  if (!file) return kNoError;
  // Nulled first, so a second Close answers kNoError and every copy sees the file as closed.
  const KSErrorCode code = KSFileClose(std::exchange(file, nullptr));
  return code == kNoError && disposal == Disposal::kCloseAndRemove ? path.Remove() : code;
}

File::File(const PathName& path, KSFileMode mode, Disposal disposal) : record_(MakeRef<Record>()) {
  RaiseIfError(KSFileSysOpenFile(path.GetFileSys(), path.GetKSPathName(), mode, &record_->file));
  record_->path = path;
  // Set after the open; until then kLeaveOpen stands, so a failed open has nothing to undo.
  record_->disposal = disposal;
}

File::File(KSFile file, Disposal disposal) : record_(MakeRef<Record>()) {
  record_->file = file;
  record_->disposal = disposal;
  record_->path = PathName::Of(file);
}

File File::Temporary(KSFileSys fs, KSFileMode mode) {
  const PathName path = PathName::Temporary(fs);
  Require(static_cast<bool>(path), kErrCannotCreateTempFile);
  return File(path, mode);
}

KSErrorCode File::Close() { return record_ ? record_->Close() : kNoError; }

KSErrorCode File::Rename(const PathName& path) {
  const KSErrorCode code = KSFileRename(get(), path.GetKSPathName());
  if (code == kNoError) record_->path = path;
  return code;
}

// When inactive, file_ is null, and both this call and the destructor's leave the file's mode
// alone.
KSFileModeBinder::KSFileModeBinder(KSFile file, bool raise, bool active)
    : file_(active ? file : nullptr), previous_(KSFileSetRaiseOnBytesNotReady(file_, raise)) {}

KSFileModeBinder::~KSFileModeBinder() {
  Try([&] { KSFileSetRaiseOnBytesNotReady(file_, previous_); });
}

}  // namespace zolf
