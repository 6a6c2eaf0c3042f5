// The glyphs that replace others in vertical writing: the "vert" feature of an OpenType GSUB table.
#pragma once

#include "glyphs/outline.h"
#include "runtime/containers.h"

namespace zolf {

// Horizontal glyph to vertical glyph. What lies outside a damaged table is left out.
HashMap<GlyphID, GlyphID> ReadVerticalForms(ByteSpan gsub);

}  // namespace zolf
