/*
 * Defines Fontconfig(), which gives access to the listed calls of libfontconfig.
 */
#include "glyphs/fontconfig.h"

namespace zolf {

ZOLF_COMPANION_LIBRARY(FontconfigCalls, Fontconfig, "libfontconfig.so.1", ZOLF_FONTCONFIG_CALLS)

}  // namespace zolf
