// Every code of a font with the glyph it shows, for widths, maps and programs that cover the
// whole font rather than the codes a document shows.
#include "content/fonts/element_font_create.h"
#include "glyphs/face.h"

namespace zolf {

Vector<FontCode> PDEFontAllCodes(_t_PDEFont& font) {
  Require(!font.IsTresk() && font.sys_font, kErrPDEFontWidths);
  Vector<FontCode> codes;
  if (font.IsIdentity()) {
    // Each glyph is its own code.
    const auto& sys_font = static_cast<const _t_PDSysFont&>(*font.sys_font);
    const uint32_t count = sys_font.face() ? sys_font.face()->info().glyph_count : 0;
    codes.reserve(count);
    for (GlyphID glyph = 0; glyph < count; ++glyph) codes.push_back({glyph, 2, glyph});
    return codes;
  }
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  if (!font.gx_font_inst || !encoding) return codes;
  // A code counts when the encoding reads all its bytes as one code; one-byte codes first, then
  // two-byte ones.
  const auto glyph_of = [&](const uint8_t* bytes, size_t length) -> std::optional<GlyphID> {
    uint32_t code = bytes[0];
    if (length == 2) code = code << 8 | bytes[1];
    if (!font.IsType0()) {
      if (length != 1) return std::nullopt;
      return font.gx_font_inst->GetGlyphID(static_cast<uint16_t>(code));
    }
    const CMapCode mapped = encoding->GetCMap().Lookup(ByteSpan(bytes, length));
    if (mapped.length != length || mapped.kind != CMapValueKind::kCID) return std::nullopt;
    return font.gx_font_inst->GetGlyphID(static_cast<uint16_t>(code));
  };
  for (uint32_t code = 0; code < 256; ++code) {
    const uint8_t byte = static_cast<uint8_t>(code);
    const std::optional<GlyphID> glyph = glyph_of(&byte, 1);
    if (code == 0 || (glyph && *glyph)) codes.push_back({code, 1, glyph.value_or(0)});
  }
  for (uint32_t code = 0; code < 0xFFFF; ++code) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    const std::optional<GlyphID> glyph = glyph_of(bytes, 2);
    if (glyph && *glyph) codes.push_back({code, 2, *glyph});
  }
  return codes;
}

}  // namespace zolf
