// How the rows of a Flate or LZW stream are predicted (ISO 32000-1, 7.4.4.4).
#pragma once

#include <cstdint>

namespace zolf {

enum Predictor : int32_t {
  kPredictorNone = 1,
  kPredictorTiff = 2,
  kPredictorPngNone = 10,
  kPredictorPngSub = 11,
  kPredictorPngUp = 12,
  kPredictorPngAverage = 13,
  kPredictorPngPaeth = 14,
  kPredictorPngOptimum = 15,
};

struct PredictorParams {
  int32_t predictor = kPredictorNone;
  int32_t columns = 1;
  int32_t colors = 1;
  int32_t bits_per_component = 8;
};

}  // namespace zolf
