// How the content pass of redaction treats the tiling patterns that paintings use.
#pragma once

#include "marking/redaction/content_pass.h"
#include "zolf/content_text.h"

namespace zolf::redaction {

// A tiling pattern paints its cell at every step of its own space, from wherever the element
// is: what the cells draw under the regions goes from a copy of the pattern that this painting
// takes, so that no glyph or sample hidden there stays in the file.
// True when the path element, or a run of the text element, took such a copy.
bool RedactPathPatterns(PDEElement element, const RegionList& meeting, PassSettings& settings,
                        int depth);
bool RedactRunPatterns(PDEText text, const RegionList& meeting, PassSettings& settings, int depth);

}  // namespace zolf::redaction
