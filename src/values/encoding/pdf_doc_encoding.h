// PDFDocEncoding (ISO 32000-1, Annex D), the single-byte encoding of PDF text strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// The character of a byte; U+FFFD for the three undefined ones.
char16_t PdfDocByteToUnicode(uint8_t byte);
// The byte that reads back as this very character, if there is one.
std::optional<uint8_t> ExactPdfDocByte(char16_t unit);

// The fi and fl ligatures come out as two letters each.
U16String PdfDocToUtf16(std::string_view bytes);

// The nearest bytes: a character that has none is decomposed or replaced, which sets `lossy`.
String Utf16ToPdfDoc(std::u16string_view units, bool* lossy = nullptr);

}  // namespace zolf
