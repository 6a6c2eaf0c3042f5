// The order in which the font server looks for a font that can draw a PDF font.
#pragma once

#include "fonts/server/bound_font.h"

namespace zolf {

// The value of the preference "FontSubstitutionProc". It may store a font in `*found`, and so pass
// a reference on.
using FontSubstitutionProc = void (*)(PDFont font, GXFontDict** found);

// Always has a font. Problems on the way are logged; only bytes that have not arrived and lack of
// memory raise. An embedded font stays acquired.
FontChoice SearchForFont(PDFont font);

}  // namespace zolf
