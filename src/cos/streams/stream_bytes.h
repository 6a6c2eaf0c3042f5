// The places outside a document's file where the bytes of its streams are kept.
#pragma once

#include <cstdint>

#include "cos/objects/stream_body.h"
#include "io/files/file.h"
#include "runtime/function_ref.h"

namespace zolf {

// A copy: in memory if it is small, and otherwise in the RAM file system, which can spill to disk.
Ref<StreamBytes> KeepBytes(ByteSpan data);
// The same for all that `write` puts into the stream that it is given.
Ref<StreamBytes> KeepWritten(FunctionRef<void(Stream&)> write);
// A copy in a temporary file of the disk, for bytes that wait long for their reader.
Ref<StreamBytes> KeepOnDisk(StreamBytes& bytes);
// A temporary file of the disk that the bytes of many streams are appended to, for bytes that wait
// long for their reader. Each stream's bytes keep the file open; it goes with the last of them.
// Not locked: one thread at a time appends.
class SpillFile {
 public:
  // Makes the file if there is none yet; false where the disk cannot give one, or has failed.
  bool Ready();
  // All that `write` puts into the stream that it is given. The file must be ready. Null where
  // the disk could not take them all, which leaves the file no longer ready; what `write` raises
  // passes on.
  Ref<StreamBytes> Keep(FunctionRef<void(Stream&)> write);

 private:
  File file_;
  uint64_t end_ = 0;
  bool refused_ = false;
};

// No copy: a range of a stream that can seek, which any number of readers then share.
Ref<StreamBytes> ReferToBytes(StmPtr source, uint64_t start, uint64_t length);

}  // namespace zolf
