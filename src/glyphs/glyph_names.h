// The Unicode text that a glyph name stands for.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zolf {

// Writes the name's text as UTF-16 and gives the number of units, or 0 when the name stands for
// nothing or its text does not fit. A suffix from the first period on is dropped, and each part
// between underscores is a name of the glyph list, "uniXXXX" (one or more units) or "uXXXX[XX]".
size_t GlyphNameToUTF16(std::string_view name, std::span<char16_t> out);

// The one character that the name stands for; 0 when it stands for none or for several.
char32_t GlyphNameToUnicode(std::string_view name);

// As GlyphNameToUnicode, for the names of the ZapfDingbats font ("a1" and so on).
char32_t DingbatNameToUnicode(std::string_view name);

}  // namespace zolf
