// Bitmaps in the two-dimensional fax coding of ITU-T T.6 (ITU-T T.88, 6.2.6).
#pragma once

#include "codecs/jbig2/bitmap.h"

namespace zolf::jbig2 {

// `bitmap` starts out white. Gives the number of bytes used, with the end-of-block code if any.
size_t DecodeMmr(ByteSpan data, Bitmap& bitmap);

}  // namespace zolf::jbig2
