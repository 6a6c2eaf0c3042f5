// The TIFF and PNG predictors, as stages that Flate and LZW put on their decoded side.
#pragma once

#include "codecs/predictor_params.h"
#include "io/streams/stream.h"

namespace zolf {

bool IsUsable(const PredictorParams& params);
inline bool Predicts(const PredictorParams& params) { return params.predictor > kPredictorNone; }

// Both give the stream itself when nothing is predicted. The parameters must be usable.
StmPtr AddPredictorDecoding(StmPtr source, const PredictorParams& params);
StmPtr AddPredictorEncoding(StmPtr sink, const PredictorParams& params);

}  // namespace zolf
