// The entries of annotations that zolf/annot.h does not reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zolf/annot.h"
#include "zolf/cabinet.h"

namespace zolf {

// Stores /Contents without announcing that, and sets the date to now.
void PDAnnotPutContents(PDAnnot annot, std::string_view bytes);

// The text as runs (see rich_text/runs.h), which the caller destroys; null if it has none. Rich
// text that no longer says what /Contents does is ignored.
KSCab PDAnnotGetRichContents(PDAnnot annot);
// Sets both forms of the text, and strips the runs of control characters. Null removes both.
void PDAnnotSetRichContents(PDAnnot annot, KSCab runs);

struct PDAnnotBorderStyle {
  size_t size;
  int32_t width;
  KSAtom style;  // S for solid, D for dashed
  int32_t dash_count;
  KSFixed dashes[kPDAnnotMaxDashes];
};
// From /BS, or else from /Border (ISO 32000-1, 12.5.4).
void PDAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyle* style);
// Writes both.
void PDAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyle* style);

}  // namespace zolf
