// Turns a PDF font's encoding into one for the font library.
#pragma once

#include "fonts/font.h"
#include "glyphs/font.h"
#include "glyphs/font_encoding.h"

namespace zolf {

// Where the glyphs come from, which decides what a code without a name of its own gets.
enum class GlyphOrigin { kOwnProgram, kOtherFont };

// Fonts of one document that need the same encoding share it.
Ref<GXEncoding> GetFontEncoding(PDFont font, GlyphOrigin origin);

// A TrueType program with only a Macintosh cmap may keep a symbol's glyph at its Macintosh code
// while the PDF font's encoding names it at another: when looking the glyph up by its name and by
// its code disagree, the font's problem is logged.
void CheckTrueTypeEncoding(PDFont font, const GXFontDict& bound, const GXEncoding& encoding);

}  // namespace zolf
