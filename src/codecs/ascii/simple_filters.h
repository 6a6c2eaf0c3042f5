// The filters that need no tables: ASCIIHex, ASCII85, RunLength and Identity.
#pragma once

#include "io/streams/stream.h"

namespace zolf {

// A missing end marker is no error for any of the decoders.
StmPtr ASCIIHexDecodeStmOpen(StmPtr source);
StmPtr ASCIIHexEncodeStmOpen(StmPtr sink);

StmPtr ASCII85DecodeStmOpen(StmPtr source);
StmPtr ASCII85EncodeStmOpen(StmPtr sink);

// With a row length, no run spans two rows.
StmPtr RunLengthDecodeStmOpen(StmPtr source);
StmPtr RunLengthEncodeStmOpen(StmPtr sink, int32_t row_length = 0);

StmPtr IdentityDecodeStmOpen(StmPtr source);
StmPtr IdentityEncodeStmOpen(StmPtr sink);

}  // namespace zolf
