// Files the fonts of a font set in the per-user cache, under each name that a document may use.
#pragma once

#include "fonts/server/user_cache.h"
#include "glyphs/font_set.h"

namespace zolf {

// Rebuilds the names unless the cache has just the set's fonts, and tells whether it did.
bool RefreshFontCache(PDUserCache& cache, GXFontSet& fonts);

}  // namespace zolf
