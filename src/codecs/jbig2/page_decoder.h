// Decodes the segments of a page in their order, and draws its regions (ITU-T T.88, 8.2).
#pragma once

#include "codecs/jbig2/segment_list.h"

namespace zolf::jbig2 {

// Decodes those global segments first that the page needs and no earlier page has decoded. Only
// the rows that hold the first `read_bytes` of the packed page are decoded and given.
Bitmap DecodePage(SegmentList& globals, SegmentList& page, uint64_t read_bytes);

}  // namespace zolf::jbig2
