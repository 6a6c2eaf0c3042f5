// The print entries that only function tables reach.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

class PrintInterface;

// Writes a document's PostScript into a file that `path` names on the temporary file system.
void ZolfPrintDocToFile(PDDoc doc, KSPathName path, PDPrintSettings* settings);

// The PostScript road of ZolfPrintDoc, which the platform's printers also take. A PostScript
// printer's job (`to_printer`) is described for its printer (see DescribeJob), on the print
// interface of its job when `iface` is given.
void ZolfPrintDocPS(PDDoc doc, ZolfPrintDocParams& params,
                    const PDSeparationSpec* separation = nullptr, bool to_printer = false,
                    PrintInterface* iface = nullptr);

}  // namespace zolf::print
