// The DCTEncode filter: it takes rows of pixels with their components interleaved.
#pragma once

#include <array>
#include <optional>

#include "codecs/jpeg/frame.h"
#include "io/streams/stream.h"

namespace zolf {

struct DCTEncodeParams {
  struct Density {
    uint16_t unit = 0;  // 0 none, 1 the inch, 2 the centimetre
    uint16_t horizontal = 0;
    uint16_t vertical = 0;
  };

  uint16_t columns = 0;
  uint16_t rows = 0;
  uint8_t colors = 0;
  float quality_factor = 0.76f;  // higher is coarser
  uint8_t color_transform = 1;   // 0 none, 1 to YCbCr or YCCK, 2 to YCCK
  std::array<int, jpeg::kMaxComponents> h_samples = {1, 1, 1, 1};
  std::array<int, jpeg::kMaxComponents> v_samples = {1, 1, 1, 1};
  // An extended frame is written only with tables for each of three or more components.
  jpeg::Process process = jpeg::Process::kExtended;
  bool tables_per_component = false;
  uint8_t refinements = 0;  // how many low bits, up to 2, a progressive frame sends later
  bool write_app14 = true;
  // Asks for a JFIF segment, which only a baseline grey or YCbCr image gets.
  std::optional<Density> jfif;
};

// Bytes beyond the image are ignored, and missing ones are zeros.
StmPtr DCTEncodeStmOpen(StmPtr sink, const DCTEncodeParams& params);

}  // namespace zolf
