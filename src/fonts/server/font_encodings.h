// Turns a PDF font's encoding into one for the font library.
#pragma once

#include "fonts/font.h"
#include "glyphs/font_encoding.h"

namespace zolf {

// Where the glyphs come from, which decides what a code without a name of its own gets.
enum class GlyphOrigin { kOwnProgram, kOtherFont };

// Fonts of one document that need the same encoding share it.
Ref<GXEncoding> GetFontEncoding(PDFont font, GlyphOrigin origin);

}  // namespace zolf
