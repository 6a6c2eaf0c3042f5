// Fonts made from the programs that a document embeds. PDF fonts that share a descriptor and an
// encoding share one.
#pragma once

#include "fonts/font.h"
#include "glyphs/font.h"

namespace zolf {

// Extracts the PDF font's program, which marks it as extracted or failed, and makes a font of it.
// Raises kErrCannotExtractFont for a damaged program.
Ref<GXFontDict> AcquireEmbeddedFont(PDFont font);
// Gives back a font that AcquireEmbeddedFont gave; null does nothing.
void ReleaseEmbeddedFont(PDFont font, const GXFontDict* made);

}  // namespace zolf
