// The output intent that colour conversion writes for its destination profile.
#pragma once

#include "zolf/color_convert.h"

namespace zolf::color_conversion {

// Stores a GTS_PDFX output intent (ISO 32000-1, 14.11.5) with the profile as its
// DestOutputProfile, in place of the document's first GTS_PDFX one or after the others. Raises
// kErrBadParameter for a null or foreign profile, and kErrBadColorSpace, changing nothing, for a
// profile that is not gray, RGB or CMYK.
void EmbedOutputIntent(PDDoc doc, KCEProfile profile);

}  // namespace zolf::color_conversion
