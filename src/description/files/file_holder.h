// One open file, closed by its holder: failures of the file layer are answered, never raised.
#pragma once

#include "description/document_wrapper.h"
#include "zolf/file.h"

namespace zolf::description {

class CKSFile {
 public:
  CKSFile() = default;
  ~CKSFile() { Close(); }
  CKSFile(const CKSFile&) = delete;
  CKSFile& operator=(const CKSFile&) = delete;

  // Closes what it holds first; true when the file opened.
  bool Open(const CKSPathName& path, KSFileMode mode);
  // The file is forgotten even when closing fails.
  void Close();
  // As Close, and the file is removed after its last close.
  void CloseAndRemove();
  KSFile File() const { return file_; }

 private:
  KSFile file_ = nullptr;
};

}  // namespace zolf::description
