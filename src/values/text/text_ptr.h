// Texts inside the library: their owner, and conversions to and from the library's own strings.
// A null text raises kErrBadParameter.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/text.h"

namespace zolf {

struct TextDeleter {
  void operator()(KSText text) const { KSTextDestroy(text); }
};
using TextPtr = std::unique_ptr<_t_KSTextRec, TextDeleter>;

// Each stops at the first U+0000 and skips what is not valid.
TextPtr TextFromUtf16(std::u16string_view units);
TextPtr TextFromUtf8(std::string_view bytes);
// From the bytes of a PDF text string.
TextPtr TextFromPdfString(std::string_view bytes);

// Valid until the text changes; a zero unit follows the view.
std::u16string_view Utf16Of(KSText text);
String Utf8Of(KSText text);
String PdfStringOf(KSText text);

}  // namespace zolf
