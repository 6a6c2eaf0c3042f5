// The portfolios that hold a document opened from an embedded file, and their mark.
#pragma once

#include <cstdint>

#include "zolf/document.h"
#include "zolf/text.h"

namespace zolf::attachments::fs {

// Whether the outermost portfolio that holds `doc` refuses paths inside it.
bool Blocked(PDDoc doc);

}  // namespace zolf::attachments::fs

// The portfolio whose embedded file `doc` was opened from, or null.
PDDoc PDDocGetContainingPortfolio(PDDoc doc);
// The last document reached going up through the containing portfolios; `doc` when it has none.
PDDoc PDDocGetOutermostPortfolio(PDDoc doc);
// Sets the document's mark and answers the old one; a set mark on the outermost portfolio
// refuses attachment paths in every document that it holds.
uint16_t PDDocSwapPortfolioMark(PDDoc doc, uint16_t mark);
uint16_t PDDocGetPortfolioMark(PDDoc doc);
// Whether a portfolio of view H holds exactly one file.
KSBool PDCollectionIsHiddenSingleFile(PDDoc doc);
// Fills `text` with the path of `doc`, or of the hidden single-file portfolio that shows it in its
// place; without a document or a text it does nothing.
void PDDocGetDisplayFilePath(PDDoc doc, KSText text);
