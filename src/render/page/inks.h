// The inks that printing a document takes, beyond the enumeration of zolf/draw.h.
#pragma once

#include <cstdint>

#include "render/page/spot_colors.h"
#include "zolf/draw.h"

namespace zolf {

// Keeps a copy, and broadcasts kPDDocInksDidChange. No inks also forgets the spot colours.
void PDDocSetInks(PDDoc doc, uint32_t count, const PDPageInkRec* inks);
void PDDocClearInks(PDDoc doc);
// Whether there are any. `inks` may be null; nothing is stored without `count`.
KSBool PDDocGetInks(PDDoc doc, uint32_t* count, PDPageInkRec* inks);
// True also when there are none.
KSBool PDDocInksStartWithProcess(PDDoc doc);

// The spot colours that enumerations of inks have met. With `enumerate`, those of all pages, unless
// inks were set.
const SpotColors& PDDocGetSpotColorInfo(PDDoc doc, bool enumerate);

}  // namespace zolf
