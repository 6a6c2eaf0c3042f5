// How the content pass of redaction cuts text: by runs, then by characters.
#pragma once

#include "marking/redaction/region.h"
#include "zolf/content_text.h"

namespace zolf::redaction {

// A text box without height or width (a font without a usable box, say) still has a place: it
// is tested there as a box of one unit, so that its text cannot escape the regions.
bool TextBox(KSFixedRect& box);

// The adjustment of text boxes that the passes read: the boxes of oversized fonts give way to
// their ascent and descent.
inline constexpr uint16_t kAdjustOversizedFont = 1;

// Removes the runs and characters of a text element that the regions cover; true when any went.
bool CutText(PDEText text, const RegionList& regions);

}  // namespace zolf::redaction
