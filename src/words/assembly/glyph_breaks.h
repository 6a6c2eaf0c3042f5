// Decides for versions 3 and 4, glyph by glyph, where words end.
#pragma once

#include "words/runs/character_rules.h"
#include "words/runs/text_run.h"

namespace zolf::words {

// Decides the glyphs from `first` up to `end`, and gives the first one left undecided. Unless
// `is_final`, that is at the latest the last one that is not a space.
size_t MarkGlyphBreaks(RunChain& chain, const CharacterRules& rules, size_t first, size_t end,
                       bool is_final);

bool IsCJK(char16_t unit);

}  // namespace zolf::words
