/*
 * Defines FreeType(), which gives access to the listed calls of libfreetype.
 */
#include "glyphs/freetype.h"

namespace zolf {

ZOLF_COMPANION_LIBRARY(FreeTypeCalls, FreeType, "libfreetype.so.6", ZOLF_FREETYPE_CALLS)

}  // namespace zolf
