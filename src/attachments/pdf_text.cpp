/*
 * Copies the text's PDF bytes by their length, then frees the buffer they came in.
 */
#include "attachments/pdf_text.h"

#include "zolf/memory.h"

namespace zolf::attachments {

String PdfTextOf(KSText text) {
  int32_t length = 0;
  char* bytes = KSTextGetPDTextCopy(text, &length);
  String pdf_text(bytes, static_cast<size_t>(length));
  KSfree(bytes);
  return pdf_text;
}

}  // namespace zolf::attachments
