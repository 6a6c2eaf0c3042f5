// The font library's names for encodings that public standards fix, spelled only here.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace zolf::format_names {

// The standard encoding of Type 1 fonts (PostScript Language Reference, Appendix E.6).
inline constexpr FT_Encoding kStandardEncoding = FT_ENCODING_ADOBE_STANDARD;

}  // namespace zolf::format_names
