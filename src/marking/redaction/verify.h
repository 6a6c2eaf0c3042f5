// Reading redacted pages back: a redaction that leaves anything its regions cover has failed.
#pragma once

#include "marking/redaction/region.h"
#include "zolf/cos.h"

namespace zolf::redaction {

// Reads every page of the map as the word finder and the element model see it, forms entered,
// and raises kErrInternal, with a logged problem that names the page, when a glyph lies under a
// region (half of its box or more) or an image wholly under one. Raises what reading the page
// raises, so a page that cannot be read back is never taken for redacted.
void VerifyRedaction(PDDoc doc, const RegionMap& map);

// The same for one page and its regions.
void VerifyPage(PDDoc doc, int32_t page, const RegionList& regions);

}  // namespace zolf::redaction
