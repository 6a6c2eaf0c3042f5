// Users of a file that buffer its bytes, and so must hear what its other users do.
#pragma once

#include <cstdint>

#include "zolf/file.h"

namespace zolf {

class KSFileReadClient {
 public:
  virtual void RangeWillChange(uint64_t offset, uint64_t count) = 0;
  // The file's last handle has closed it: what the client holds of it is no longer the file's.
  virtual void FileClosed() {}

 protected:
  ~KSFileReadClient() = default;
};

class KSFileWriteClient {
 public:
  // Whatever the client holds back of this range must be written now.
  virtual void RangeNeeded(uint64_t offset, uint64_t count) = 0;
  // The last chance to write.
  virtual void FileWillClose() = 0;

 protected:
  ~KSFileWriteClient() = default;
};

// A client keeps the handle valid. Once the file is closed, using it raises kErrFileIO.
void KSFileAddReadClient(KSFile file, KSFileReadClient* client);
void KSFileAddWriteClient(KSFile file, KSFileWriteClient* client);
void KSFileRemoveReadClient(KSFile file, KSFileReadClient* client);
void KSFileRemoveWriteClient(KSFile file, KSFileWriteClient* client);

// Tells the read clients that a range is about to change.
void KSFileInvalidateRange(KSFile file, uint64_t offset, uint64_t count);

}  // namespace zolf
