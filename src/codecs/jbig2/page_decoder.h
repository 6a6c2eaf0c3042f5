// Decodes the segments of a page in their order, and draws its regions (ITU-T T.88, 8.2).
#pragma once

#include "codecs/jbig2/segment_list.h"

namespace zolf::jbig2 {

// Decodes those global segments first that the page needs and no earlier page has decoded.
Bitmap DecodePage(SegmentList& globals, SegmentList& page);

}  // namespace zolf::jbig2
