// The ways a face's layout features reach its glyphs: the single, alternate and ligature
// substitutions of an OpenType GSUB table, each glyph with the glyphs it is made from and the
// feature that makes it.
#pragma once

#include <cstdint>

#include "glyphs/outline.h"
#include "runtime/containers.h"

namespace zolf {

struct GlyphSubstitution {
  Vector<GlyphID> from;  // one glyph, or a ligature's components in order
  uint32_t feature = 0;  // the tag of the feature whose lookup makes it
};

// Each substituted glyph with the substitutions that make it, in the order of the table's
// features. What lies outside a damaged table is left out.
HashMap<GlyphID, Vector<GlyphSubstitution>> ReadGlyphSubstitutions(ByteSpan gsub);

}  // namespace zolf
