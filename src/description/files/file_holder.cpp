/*
 * Holds at most one open file and keeps failures of the file layer from its callers; Open gives up
 * the former file even when the new one fails.
 */
#include "description/files/file_holder.h"

#include "runtime/error.h"

namespace zolf::description {

bool CKSFile::Open(const CKSPathName& path, KSFileMode mode) {
  Close();
  KSFile opened = nullptr;
  const KSErrorCode code =
      Try([&] { RaiseIfError(KSFileSysOpenFile(path.FileSys(), path.Path(), mode, &opened)); });
  if (code != kNoError || !opened) {
    if (opened) Try([&] { KSFileClose(opened); });
    return false;
  }
  file_ = opened;
  return true;
}

void CKSFile::Close() {
  KSFile file = file_;
  // Cleared before the close, so that a failed close is not tried again by the destructor.
  file_ = nullptr;
  if (file) Try([&] { KSFileClose(file); });
}

void CKSFile::CloseAndRemove() {
  KSFile file = file_;
  file_ = nullptr;
  if (file) Try([&] { KSFileCloseRemove(file); });
}

}  // namespace zolf::description
