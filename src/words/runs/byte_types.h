// The types of the bytes of the two built-in output encodings, and the glyph names that count as
// punctuation when a simple font's codes are classed by name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolf::words {

using ByteTypeTable = std::array<uint16_t, 256>;

// For the host encoding (code page 1252).
const ByteTypeTable& HostByteTypes();
// For PDFDocEncoding, which a Unicode finder of versions 1 and 2 spells through.
const ByteTypeTable& PdfDocByteTypes();

// Whether the glyph name is among the 79 that end words as punctuation. The empty name is.
bool IsPunctuationName(std::string_view name);

}  // namespace zolf::words
