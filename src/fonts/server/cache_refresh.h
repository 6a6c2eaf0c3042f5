// Files the fonts of a font set in the per-user cache, under each name that a document may use.
#pragma once

#include "fonts/server/user_cache.h"
#include "glyphs/font_set.h"

namespace zolf {

// Files one font under its names. A TrueType font's family name serves for a regular, bold,
// italic, medium or light face; a face of any other style keeps it for the fonts that have it.
void RecordFontNames(PDUserCache& cache, const FontFile& file);

// Rebuilds the names unless the cache has just the set's fonts, and tells whether it did.
bool RefreshFontCache(PDUserCache& cache, GXFontSet& fonts);

}  // namespace zolf
