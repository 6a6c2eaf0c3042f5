// Files the fonts of a font set in the per-user cache, under each name that a document may use.
#pragma once

#include "fonts/server/user_cache.h"
#include "glyphs/font_set.h"
#include "runtime/function_ref.h"

namespace zolf {

// The font that a set finds by a name, or null.
using FontFinder = FunctionRef<const FontFile*(std::string_view name, FontTechnology kind)>;

// Files one font under its names. A TrueType font's family name serves for a regular, bold,
// italic, medium or light face, and for one without a style; a face of any other style keeps it
// for the fonts that have it. A name that is filed already goes to the font that `find` gives for
// it.
void RecordFontNames(PDUserCache& cache, const FontFile& file, FontFinder find);

// Rebuilds the names unless the cache has just the set's fonts, and tells whether it did.
bool RefreshFontCache(PDUserCache& cache, GXFontSet& fonts);

}  // namespace zolf
