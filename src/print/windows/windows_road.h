// The road of ZolfPrintDoc to a printer of the platform: a GDI job drawn on the printer's device
// page by page, or a PostScript job passed through to it.
#pragma once

#include "zolf/errors.h"
#include "zolf/print.h"

namespace zolf::print {

// A failed GDI job is logged in the document's log by its error number alone, as an error of the
// general system.
constexpr KSErrorCode GdiJobLoggedCode(KSErrorCode error) {
  return KSErrorCode{4} << 28 | KSErrorNumber(error);
}
// What ZolfPrintDoc reports for that entry: the failure as an error of its own system, because the
// number alone names another error.
constexpr KSErrorCode GdiJobReportedCode(KSErrorCode error) {
  return KSErrorCode{4} << 28 | (error & 0x0FFFFFFF);
}

// Prints as the params say (emitToPostScript clear) and sets their pagesPrinted: the pages that a
// GDI job printed, cancelled or not; -3 for a passthrough job that was cancelled before it printed
// a page. Raises what the job raised; 0x40030028 when the document grants no printing.
void ZolfPrintDocWin(PDDoc doc, ZolfPrintDocParams& params);

}  // namespace zolf::print
