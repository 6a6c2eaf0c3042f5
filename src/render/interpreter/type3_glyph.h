// Running the glyph procedures of Type 3 fonts (ISO 32000-1, 9.6.5).
#pragma once

#include "fonts/server/type3.h"

namespace zolf {

// Nothing for a procedure with any fault. Raises only errors that say nothing about the file.
std::optional<Type3GlyphRun> IEDrawType3Glyph(PDFont font, CosStream procedure, CosDict resources,
                                              bool no_resampling);

}  // namespace zolf
