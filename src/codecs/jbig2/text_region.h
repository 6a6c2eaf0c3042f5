// Text regions, which are drawn from instances of symbols (ITU-T T.88, 6.4 and 7.4.3).
#pragma once

#include "codecs/jbig2/symbol_coder.h"
#include "codecs/jbig2/symbol_dictionary.h"

namespace zolf::jbig2 {

// Instances lie in strips: S runs along a strip and T across. The defaults are those of a
// dictionary's aggregate symbols.
struct TextParams {
  int32_t instance_count = 0;
  unsigned log_strip_size = 0;
  bool transposed = false;  // S runs downwards
  bool corner_is_top = true;
  bool corner_is_right = false;
  Combination combination = Combination::kOr;
  int32_t s_offset = 0;
  std::optional<RefinementParams> refinement;
};

const Bitmap& ReadSymbolReference(SymbolCoder& coder, const SymbolList& symbols);

void DrawInstances(SymbolCoder& coder, MqContexts& refinement_contexts, const TextParams& params,
                   const SymbolList& symbols, Bitmap& region, Budget& budget);

// `reader` stands behind the region information; `region` starts out white.
void DecodeTextRegion(ByteReader reader, const SymbolInputs& inputs, Bitmap& region,
                      Budget& budget);

}  // namespace zolf::jbig2
