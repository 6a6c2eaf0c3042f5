// The print entries that only function tables reach.
#pragma once

#include "zolf/print.h"

namespace zolf::print {

// Writes a document's PostScript into a file that `path` names on the temporary file system.
void ZolfPrintDocToFile(PDDoc doc, KSPathName path, PDPrintSettings* settings);

// The PostScript road of ZolfPrintDoc, which the platform's printers also take. A PostScript
// printer's job (`to_printer`) gets colour rendering dictionaries when its settings' printer
// wants them (the Phaser and DocuPrint switch).
void ZolfPrintDocPS(PDDoc doc, ZolfPrintDocParams& params,
                    const PDSeparationSpec* separation = nullptr, bool to_printer = false);

}  // namespace zolf::print
