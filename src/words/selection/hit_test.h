// From a point of a page to a place in its text.
#pragma once

#include "zolf/word_finder.h"

namespace zolf {

// The visible word at the point, or else near or after it, and the boundary between its glyphs that
// is nearest: 0 is before the first. False when the page has no words.
bool PDWordFinderHitTest(PDWordFinder finder, int32_t page, KSFixedPoint point, int32_t* word,
                         int32_t* caret);

}  // namespace zolf
