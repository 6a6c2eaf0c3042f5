// The places outside a document's file where the bytes of its streams are kept.
#pragma once

#include <cstdint>

#include "cos/objects/stream_body.h"
#include "runtime/function_ref.h"

namespace zolf {

// A copy: in memory if it is small, and otherwise in the RAM file system, which can spill to disk.
Ref<StreamBytes> KeepBytes(ByteSpan data);
// The same for all that `write` puts into the stream that it is given.
Ref<StreamBytes> KeepWritten(FunctionRef<void(Stream&)> write);
// A copy in a temporary file of the disk, for bytes that wait long for their reader.
Ref<StreamBytes> KeepOnDisk(StreamBytes& bytes);
// No copy: a range of a stream that can seek, which any number of readers then share.
Ref<StreamBytes> ReferToBytes(StmPtr source, uint64_t start, uint64_t length);

}  // namespace zolf
