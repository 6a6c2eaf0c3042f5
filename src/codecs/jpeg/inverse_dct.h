// The portable inverse transforms, at full and at reduced sizes.
#pragma once

#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/quant_table.h"

namespace zolf::jpeg {

// Dequantises and transforms a block into a square of samples whose rows are `pitch` apart.
using InverseTransform = void(const Block& block, const QuantTableRecord& quant, int16_t* out,
                              size_t pitch);

InverseTransform InverseDct8x8;
// Keeps only 16 bits between the passes, so its samples may differ slightly.
InverseTransform InverseDct8x8Coarse;
InverseTransform InverseDct6x6;
InverseTransform InverseDct4x4;
InverseTransform InverseDct2x2;
InverseTransform InverseDct1x1;

}  // namespace zolf::jpeg
