// Decodes what one scan holds of one block (ITU-T T.81, F.2.2 and G.2).
#pragma once

#include "codecs/jpeg/bit_reader.h"
#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/marker_reader.h"

namespace zolf::jpeg {

// What one block hands on to the next, until a restart marker clears it.
struct Predictions {
  std::array<int16_t, kMaxComponents> dc = {};
  uint32_t end_of_band_run = 0;
};

enum class BlockResult { kDecoded, kBadDcCode, kBadAcCode };

// A block starts out as zeros, or as the earlier scans of a progressive image left it.
using BlockDecoder = BlockResult(BitReader& bits, const Scan& scan, const ScanComponent& component,
                                 Predictions& predictions, Block& block);

BlockDecoder* ChooseBlockDecoder(Process process, const Scan& scan);

}  // namespace zolf::jpeg
