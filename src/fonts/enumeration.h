// Lists the fonts of a page.
#pragma once

#include "zolf/font.h"
#include "zolf/page.h"

namespace zolf {

// Calls `proc`, with a null information record, for each font among the resources of the page and
// of its forms, patterns, Type 3 fonts and referenced pages, until it answers false. Tells whether
// it came to the end.
bool PDPageEnumFonts(PDPage page, PDFontEnumProc proc, void* client_data);

}  // namespace zolf
