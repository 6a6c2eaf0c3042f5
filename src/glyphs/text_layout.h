// The glyphs that a face shows for a run of text: joined, reordered and composed as the script
// wants, through HarfBuzz. Only the glyphs and their order come from here; callers measure and
// place them with the face's own advances.
#pragma once

#include <string_view>

#include "glyphs/font_writer.h"
#include "glyphs/outline.h"
#include "runtime/containers.h"

namespace zolf {

// The glyphs of `text` in the face, in visual order (left to right); empty when the face cannot
// be read. `size` is the size in points that the layout is made at.
Vector<GlyphID> LayOutText(const FontSource& source, std::u16string_view text, double size);

// A glyph of a laid-out text, in the face's own units: the first code unit of the text that it
// shows (its cluster), the pen's move after it and its offset from the pen.
struct LaidGlyph {
  GlyphID glyph = 0;
  uint32_t cluster = 0;
  int32_t advance_x = 0, advance_y = 0;
  int32_t offset_x = 0, offset_y = 0;
};

struct TextLayout {
  Vector<LaidGlyph> glyphs;  // in visual order, left to right
  bool right_to_left = false;
};

// The layout of `text` in the face at its own units per em; no glyphs when the face cannot be
// read or shaped (a Type 1 program).
TextLayout LayOutTextInFontUnits(const FontSource& source, std::u16string_view text);

}  // namespace zolf
