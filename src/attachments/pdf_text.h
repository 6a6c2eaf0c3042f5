// Texts of the caller's as the PDF text strings that attachments store.
#pragma once

#include "runtime/containers.h"
#include "zolf/text.h"

namespace zolf::attachments {

// The text's bytes as a PDF text string: PDFDocEncoding where it suffices, else UTF-16BE with
// its byte-order mark (ISO 32000-1, 7.9.2.2). Raises kErrNoMemory.
String PdfTextOf(KSText text);

}  // namespace zolf::attachments
