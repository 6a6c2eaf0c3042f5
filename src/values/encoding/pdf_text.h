// PDF text strings (ISO 32000-1, 7.9.2.2): PDFDocEncoding, or UTF-16 after a byte-order mark.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// Each code is two ASCII letters, the first in the high byte; 0 is none.
struct LanguageTag {
  uint16_t language = 0;
  uint16_t country = 0;
};

// Whether the bytes begin with FE FF or FF FE.
bool HasByteOrderMark(std::string_view bytes);

// The units as they stand, zeros and lone surrogates included, after the leading language escape.
U16String DecodePdfText(std::string_view bytes, LanguageTag* tag = nullptr);

// PDFDocEncoding when there is no language and the text reads back unchanged, else UTF-16.
String EncodePdfText(std::u16string_view units, LanguageTag tag = {});

}  // namespace zolf
