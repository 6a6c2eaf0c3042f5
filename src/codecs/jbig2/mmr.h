// Bitmaps in the two-dimensional fax coding of ITU-T T.6 (ITU-T T.88, 6.2.6).
#pragma once

#include "codecs/jbig2/bitmap.h"

namespace zolf::jbig2 {

// Blackens the runs of `bitmap` that the data codes. Gives the number of bytes used, with the
// end-of-block code if any. With `expect_end_of_block`, data that goes on with another code after
// the last row is refused.
size_t DecodeMmr(ByteSpan data, Bitmap& bitmap, bool expect_end_of_block = false);

}  // namespace zolf::jbig2
