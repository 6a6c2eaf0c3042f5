// The road of ZolfPrintDoc to a printer of the platform: a GDI job drawn on the printer's device
// page by page, or a PostScript job passed through to it.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

// Prints as the params say (emitToPostScript clear) and sets their pagesPrinted: the pages that a
// GDI job printed, cancelled or not; -3 for a passthrough job that was cancelled before it printed
// a page. Raises what the job raised; 0x40030028 when the document grants no printing.
void ZolfPrintDocWin(PDDoc doc, ZolfPrintDocParams& params);

}  // namespace zolf::print
