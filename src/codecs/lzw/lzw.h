// The LZW filters (ISO 32000-1, 7.4.4).
#pragma once

#include "codecs/predictor_params.h"
#include "io/streams/stream.h"

namespace zolf {

struct LzwParams {
  PredictorParams prediction = {};
  bool early_change = true;
};

// Data without the end code fail after their last byte.
StmPtr LZWDecodeStmOpen(StmPtr source, const LzwParams& params = {});
StmPtr LZWEncodeStmOpen(StmPtr sink, const LzwParams& params = {});

}  // namespace zolf
