// The mark of a document that only holds the virtual watermarks of another one, so that what is
// added to it gets no layer and it is never mistaken for the host's.
#pragma once

#include "zolf/document.h"

namespace zolf {

void MarkVirtualWatermarkScratch(PDDoc doc);

}  // namespace zolf
