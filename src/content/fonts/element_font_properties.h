// A page-content font described in the terms of style sheets: family, weight, stretch, italic,
// generic family and script.
#pragma once

#include "fonts/os_font_properties.h"
#include "zolf/content_objects.h"

namespace zolf {

// From the element font's PostScript name (else its name), the script of the PDF font of its
// dictionary and what that font's descriptor states. Raises what reading the font raises; a
// descriptor that cannot be read is passed over.
OSFontProperties PDEFontGetOSFontProperties(PDEFont font);

}  // namespace zolf
