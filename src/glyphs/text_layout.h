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

}  // namespace zolf
