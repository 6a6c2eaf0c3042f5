// Entries of a page dictionary that only the library and its function tables touch.
#pragma once

#include "zolf/page.h"

namespace zolf {

// The name in /Tabs; the null atom stands for none.
KSAtom PDPageGetTabOrder(PDPage page);
void PDPageSetTabOrder(PDPage page, KSAtom order);

bool PDPageHasPieceInfo(PDPage page);
// Sets /LastModified to now, which alone does not make the document count as changed.
void PDPageTouchLastModified(PDPage page);

bool PDPageHasPrinterMarkAnnot(PDPage page);
// A trap network must be the last annotation (ISO 32000-1, 14.11.6.2).
bool PDPageHasTrapNetAnnot(PDPage page);

}  // namespace zolf
