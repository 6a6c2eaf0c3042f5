// What the font model asks of font-subset merging when it builds a font record.
#pragma once

#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf {

// Whether `font` would merge into `kept` as a subset of the same font, judged from their
// dictionaries alone: no program is read and nothing changes. Never raises; a failure to read
// is logged and answers false.
bool PDMFFontIsCompatible(CosObj kept, CosObj font);

// Before a record of `font` joins the document's font list: when the most recent record of the
// same subtype and untagged name is compatible, the font's width entries are put again as they
// stand. Notes the font for later ones. Never raises.
void PDMFMatchFontWidths(PDDoc doc, CosDict font);

}  // namespace zolf
