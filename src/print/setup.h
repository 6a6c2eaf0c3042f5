// The PostScript interface set-up: a print interface for PostScript into the job's stream,
// described from the job's settings.
#pragma once

#include <memory>

#include "print/print_interface.h"

namespace zolf::print {

std::unique_ptr<PrintInterface> MakePostScriptInterface(const PDPrintSettings& settings,
                                                        PDPrintParams& params);

// Describes the job from its settings: marks, colour management, emission and font options and
// page clipping. `label` names the document in the page-information mark. A PostScript printer's
// job (`for_printer`) manages its colours for separations when it carries a separation record,
// and gets colour rendering dictionaries when the settings' printer wants them (the Phaser and
// DocuPrint switch), their negative, and JPEG 2000 images at most at 72 dpi.
void DescribeJob(PrintInterface& iface, const PDPrintSettings& settings, PDPrintParams& params,
                 std::u16string_view label, bool pass_image_compression, bool for_printer = false);

// The document's name as a print job shows it.
U16String JobName(PDDoc doc);

}  // namespace zolf::print
