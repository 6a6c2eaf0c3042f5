// The generic refinement region decoding procedure (ITU-T T.88, 6.3).
#pragma once

#include "codecs/jbig2/generic_region.h"

namespace zolf::jbig2 {

struct RefinementParams {
  static constexpr size_t kContextCount = size_t{1} << 13;

  void ReadAdaptivePixels(ByteReader& reader);

  size_t template_number = 0;
  // Template 0 has one adaptive pixel in the region and one in the reference.
  Offset adaptive_in_region;
  Offset adaptive_in_reference;
  bool typical_prediction = false;
};

// The bitmap that is refined, and where its top left corner lies in the new one.
struct Reference {
  const Bitmap& bitmap;
  int64_t x = 0;
  int64_t y = 0;
};

// `region` starts out white.
void DecodeRefinement(MqDecoder& decoder, MqContexts& contexts, const RefinementParams& params,
                      const Reference& reference, Bitmap& region);

}  // namespace zolf::jbig2
