// Streams over memory, and the stream that only counts.
#pragma once

#include "io/streams/stream.h"

namespace zolf {

// Reads bytes that outlive the stream, or that it is given to keep. The window is all of them.
StmPtr OpenMemoryReader(ByteSpan data);
StmPtr OpenOwningMemoryReader(Bytes data);

// As OpenMemoryReader; `release`, if given, is called when the stream goes.
using KSMemStmReleaseProc = void (*)(void* client_data, const void* data);
StmPtr KSIOMemRdStmNew(const void* data, size_t length, KSMemStmReleaseProc release = nullptr,
                       void* client_data = nullptr);

// Appends to `out`, which outlives the stream and is up to date after a flush or the close.
StmPtr OpenMemoryWriter(Bytes& out);

// Reads or writes the caller's buffer in place. A write past its end fails.
KSStm KSCharVecStmOpen(char* buffer, int32_t size, KSBool reading);

// Keeps nothing; its position is the number of bytes written.
KSStm KSCountStmNew();

// Stands in for a missing stream: it has no data, and has failed.
KSStm KSStmNewClosed();

}  // namespace zolf
