// Pattern dictionaries and the halftone regions that are tiled with them (ITU-T T.88, 6.6, 6.7).
#pragma once

#include "codecs/jbig2/bitmap.h"
#include "codecs/jbig2/byte_reader.h"

namespace zolf::jbig2 {

// At least two patterns of one size, indexed by grey value.
struct PatternDictionary {
  Vector<Bitmap> patterns;
};

PatternDictionary DecodePatternDictionary(ByteReader reader, Budget& budget);

// `reader` stands behind the region information; `region` starts out white.
void DecodeHalftoneRegion(ByteReader reader, const PatternDictionary& dictionary, Bitmap& region,
                          Budget& budget);

}  // namespace zolf::jbig2
