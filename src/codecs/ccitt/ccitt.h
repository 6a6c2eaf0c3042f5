// The CCITT fax filters (ISO 32000-1, 7.4.6; ITU-T T.4 and T.6).
#pragma once

#include "io/streams/stream.h"

namespace zolf {

struct CcittParams {
  int32_t k = 0;  // below 0 two-dimensional, 0 one-dimensional, above 0 mixed
  int32_t columns = 1728;
  int32_t rows = 0;  // below 1: not known
  bool encoded_byte_align = false;
  bool end_of_block = true;
  bool end_of_line = false;
  bool black_is_1 = false;
  bool uncompressed = false;
  int32_t damaged_rows_before_error = 0;
};

// Without a row count, a damaged row ends the data quietly.
StmPtr CCITTFaxDecodeStmOpen(StmPtr source, const CcittParams& params = {.uncompressed = true});
// An incomplete last row fails the close.
StmPtr CCITTFaxEncodeStmOpen(StmPtr sink, const CcittParams& params = {});

}  // namespace zolf
