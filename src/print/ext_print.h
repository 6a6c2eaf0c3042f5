// Print extensions: procedures that plug-ins add through "ExtPrint" 1, each of which may print a
// job in place of the library. The list lives for the process.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

// Appends the pair to the list; a null procedure is ignored.
void ExtPrintAddHandler(ExtPrintHandlerProc proc, void* client_data);

// Calls the handlers in the order they were added, up to the first that answers true; whether
// one did. The PostScript job runner calls it before it prints anything.
bool RunExtPrintHandlers(PDDoc doc, PDPrintProcInfo* info, PDPrintSettings* settings);

}  // namespace zolf::print
