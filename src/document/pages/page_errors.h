// How errors in reading a page are treated. Normally reads wait for the bytes of a file that is
// still arriving, and a damaged entry gives a default; with strict page errors both raise.
#pragma once

#include "io/files/file.h"
#include "runtime/error.h"
#include "zolf/document.h"

namespace zolf {

// Whether an error says nothing about the file: memory or bytes are lacking, or the user stopped.
bool IsPassingError(KSErrorCode error);
// False for those, and for all errors while page errors are strict.
bool MayIgnorePageError(KSErrorCode error);

// Runs `read`. Returns false if it raised an error that may be ignored.
template <typename Read>
bool TryPageRead(Read read) {
  const KSErrorCode error = Try(read);
  if (error && !MayIgnorePageError(error)) Raise(error);
  return !error;
}

// Page errors are strict while one exists.
class StrictPageErrors {
 public:
  StrictPageErrors();
  StrictPageErrors(const StrictPageErrors&) = delete;
  StrictPageErrors& operator=(const StrictPageErrors&) = delete;
  ~StrictPageErrors();

 private:
  const KSBool previous_;
};

// While one exists, reads wait for bytes that have not arrived, unless page errors are strict.
class WaitUnlessStrict : KSFileModeBinder {
 public:
  explicit WaitUnlessStrict(PDDoc doc);
};

}  // namespace zolf
