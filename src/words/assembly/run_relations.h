// How two runs, or two glyphs, lie to each other.
#pragma once

#include <span>

#include "words/runs/text_run.h"

namespace zolf::words {

struct LineRelation {
  bool other_line = false;
  bool shifted = false;  // raised or lowered, as a superscript is
};

LineRelation CompareLines(const Run& a, const Run& b);

// Whether run `b`, which starts with `first`, goes back behind the `last` glyph of `a`.
bool IsOutOfOrder(const Run& a, const Glyph& last, const Run& b, const Glyph& first);

// Whether a space would fit between the glyphs, or `next` lies before `glyph`.
bool HasGap(const Run& run, const Glyph& glyph, const Run& next_run, const Glyph& next);

// Whether the spacing is so negative that `space` takes no room between its neighbours.
bool IsSqueezed(const Run& run, const Glyph& before, const Glyph& space, const Glyph& after);

// Text that is shown glyph by glyph across its font's direction of writing is turned to run the way
// it is read.
void AlignCrosswiseGlyphs(Run& a, std::span<Glyph> a_glyphs, Run& b, std::span<Glyph> b_glyphs);

}  // namespace zolf::words
