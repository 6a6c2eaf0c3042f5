// The print entries that only function tables reach.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

// Writes a document's PostScript into a file that `path` names on the temporary file system.
void ZolfPrintDocToFile(PDDoc doc, KSPathName path, PDPrintSettings* settings);

}  // namespace zolf::print
