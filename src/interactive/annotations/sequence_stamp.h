// The small boxes that show the sequence numbers of annotations on printed pages.
#pragma once

#include "cos/objects/views.h"
#include "zolf/annot.h"

namespace zolf {

// The stamp's form, made once for each number and document; null for an annotation without a
// number. The top left of `annot_rect` is the point that the stamp hangs from.
CosStream PDAnnotGetSequenceStamp(PDPage page, PDAnnot annot, KSFloatRect* annot_rect,
                                  KSFloatRect* stamp_rect);
// The same form, with where it stands on the rotated page and the matrix that draws it there.
CosStream PDAnnotGetAppearanceDrawMatrix(PDPage page, PDAnnot annot, KSFloatRect* stamp_rect,
                                         KSFloatMatrix* matrix);
void PDAnnotPurgeSequenceStamps(PDDoc doc);

}  // namespace zolf
