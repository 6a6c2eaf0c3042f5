// The JBIG2Decode filter and its encoding counterpart (ISO 32000-1, 7.4.7).
#pragma once

#include "codecs/jbig2/encoder.h"
#include "io/streams/stream.h"

namespace zolf {

struct JBIG2DecodeParams {
  StmPtr globals;               // the decoded JBIG2Globals stream, if there is one
  uint64_t encoded_length = 0;  // 0 reads the source to its end
  uint64_t read_bytes = 0;      // of the rows, all that the reader takes; 0 when not known
};

// Delivers the page's packed rows, in which 1 is white; of a page longer than `read_bytes`, only
// the rows that hold them. Nothing is read before the first byte is.
StmPtr JBIG2DecodeStmOpen(StmPtr source, JBIG2DecodeParams params = {});

// Encodes at its close. Bytes beyond the page are dropped, and those never written are zeros.
StmPtr JBIG2EncodeStmOpen(StmPtr sink, const JBIG2EncodeParams& params);

}  // namespace zolf
