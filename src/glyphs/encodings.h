// The published single-byte encodings (ISO 32000-1, Annex D), as glyph names by code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zolf {

// A glyph name for each code; null where the code has none.
using GlyphNames = std::array<const char*, 256>;

// The first six values are also the numbers of the font model's built-in encodings.
enum class NamedEncoding {
  kMacRoman,
  kMacExpert,
  kWinAnsi,
  kStandard,
  kPDFDoc,
  kLatin1,  // The code is the Unicode value.
  kSymbol,
  kZapfDingbats,
  kMacOSRoman,  // The encoding of a TrueType (1, 0) cmap: MacRoman and 15 symbols more.
};

inline constexpr char kNotdefName[] = ".notdef";

// The table as published, ASCII included. It lives as long as the process.
const GlyphNames& EncodingGlyphNames(NamedEncoding encoding);

// The lowest code that has this glyph. A binary search.
std::optional<uint8_t> CodeOfGlyphName(NamedEncoding encoding, std::string_view name);

// A code of another encoding for each code, or kNoCode.
using CodeTable = std::array<uint16_t, 256>;
inline constexpr uint16_t kNoCode = 0xFFFF;

// Fills the tables between PDFDocEncoding and the host's Latin encoding (code page 1252).
void PDInitDocEncodingTables(CodeTable& pdf_doc_to_host, CodeTable& host_to_pdf_doc);

}  // namespace zolf
