// The font that printer marks write page information in: found in the font library by family and
// script, and handed to the print session as a raw pointer that holds one reference.
#pragma once

#include <string_view>

#include "glyphs/font.h"

namespace zolf::print {

// The family of the marks font, a setting: the font library always has it in the Roman script
// (the standard fonts' faces serve it).
inline constexpr std::string_view kPrintMarksFontName = "Helvetica";

// The face of `family` in the writing script `script` (any script for kWritingScriptNone) that
// the thread's font library has; null when it has none.
Ref<GXFontDict> FindMarksFamilyFont(std::string_view family, int32_t script);

// The marks font for the page-information text: the family's face in the text's best script for
// the host's, else in any script; `fallback` when the library has neither.
Ref<GXFontDict> FindMarksFont(std::u16string_view text, Ref<GXFontDict> fallback);

// The release procedure of "MarksFont": drops the reference that the pointer holds; nothing for
// null.
void ReleaseMarksFont(void* font);

}  // namespace zolf::print
