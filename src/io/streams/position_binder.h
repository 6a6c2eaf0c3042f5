// Moves a stream for the length of a scope.
#pragma once

#include "io/streams/stream.h"
#include "runtime/error.h"

namespace zolf {

class KSStmPosBinder {
 public:
  KSStmPosBinder(Stream& stream, int64_t position)
      : stream_(StmPtr::Share(&stream)), saved_(stream.Tell()) {
    Require(stream.Seek(position), kErrFileIO);
  }
  ~KSStmPosBinder() {
    Try([&] { stream_->Seek(saved_); });
  }

 private:
  StmPtr stream_;
  int64_t saved_;
};

}  // namespace zolf
