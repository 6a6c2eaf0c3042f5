// Makes a drawable font of a Type 3 font, by having each glyph procedure run once.
#pragma once

#include <optional>

#include "fonts/font.h"
#include "glyphs/font.h"
#include "graphics/model/text.h"
#include "runtime/hook.h"

namespace zolf {

// What a glyph procedure came to, in glyph space.
struct Type3GlyphRun {
  vexel::GlyphProcedure procedure;
  float width = 0;
  KSFloatRect box{};
  bool uses_transparency = false;
};

// Connected to the imaging engine. Gives none, or raises, for a procedure that cannot be drawn.
// `no_resampling` is the preference for the glyph's 1-bit images.
inline Hook<std::optional<Type3GlyphRun>(PDFont font, CosStream procedure, CosDict resources,
                                         bool no_resampling)>
    run_type3_glyph_hook;

// Also sets the font's box and `has_transparent_glyphs`. Raises kErrBadType3Font, as it does for
// a font that one of its own glyphs shows.
Ref<GXFontDict> MakeType3Font(PDFont font);

}  // namespace zolf
