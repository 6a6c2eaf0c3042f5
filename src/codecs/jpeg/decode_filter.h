// The DCTDecode filter (ISO 32000-1, 7.4.8): rows of pixels with their components interleaved.
#pragma once

#include "codecs/jpeg/error.h"
#include "io/streams/stream.h"
#include "runtime/containers.h"

namespace zolf {

struct DCTDecodeParams {
  static constexpr int kTransformNotGiven = 16383;
  static constexpr int kMaxReduction = 2;

  // The ColorTransform entry. An APP14 segment overrides it, and `upsampling` too.
  int color_transform = 1;
  // 1 replicates chroma, 2 smooths and 3 interpolates it. A negative choice overrides APP14.
  int upsampling = 0;
  // Chooses the application segments that DCTDecodeInfo keeps.
  bool (*keep_marker)(uint8_t marker, ByteSpan body) = nullptr;
  // How often the width and the height are halved, rounding up. That saves most of the work.
  int reduction = 0;
  // Fails on damaged scan data, where the filter otherwise delivers what could be decoded.
  bool refuse_damaged_data = false;
};

struct DCTDecodeInfo {
  float quality_factor = 0;  // estimated from the first quantisation table
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t component_count = 0;
  uint8_t color_transform = 0;  // 0 none, 1 YCbCr to RGB, 2 YCCK to CMYK
  uint8_t process = 0;          // 0 baseline, 1 extended, 2 progressive
  bool reducible = false;       // whether a `reduction` is open to the image
  Vector<Bytes> saved_markers;  // whole segments, as they stand in the data
};

// Reads the header, and gives null when that is unusable, with the reason in `refusal` when one
// is asked for; raises when the source's bytes are not ready or cannot be read. `uncached` takes
// nothing from the source that follows the image.
StmPtr DCTDecodeStmOpen(StmPtr source, const DCTDecodeParams& params = {},
                        DCTDecodeInfo* info = nullptr, bool uncached = false,
                        KSErrorCode* refusal = nullptr);

}  // namespace zolf
