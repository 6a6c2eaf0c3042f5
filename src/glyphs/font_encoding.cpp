#include "glyphs/font_encoding.h"

#include <string_view>

#include "glyphs/face.h"
#include "glyphs/glyph_names.h"
#include "values/encoding/code_pages.h"

namespace zolf {
namespace {

// Where a symbol font keeps its 256 codes (ISO 32000-1, 9.6.6.4).
constexpr uint32_t kSymbolPages[] = {0x0000, 0xF000, 0xF100, 0xF200};

GlyphID FindInSymbolPages(const Face& face, CharMap map, uint32_t code) {
  for (uint32_t page : kSymbolPages) {
    if (const GlyphID glyph = face.GlyphOfCode(map, page + code)) return glyph;
  }
  return kNotdefGlyph;
}

GlyphID FindByCharacter(const Face& face, const char* name) {
  const char32_t character = DingbatNameToUnicode(name);
  return character ? face.GlyphOfCode(CharMap::kUnicode, character) : kNotdefGlyph;
}

GlyphID FindInTrueTypeByName(const Face& face, const char* name) {
  // A variant such as "a.sc" has no character of its own.
  if (std::string_view(name).find('.') != std::string_view::npos) {
    if (const GlyphID glyph = face.GlyphOfName(name)) return glyph;
  }
  if (const GlyphID glyph = FindByCharacter(face, name)) return glyph;
  if (face.HasCharMap(CharMap::kMacRoman)) {
    const auto code = CodeOfGlyphName(NamedEncoding::kMacOSRoman, name);
    if (const GlyphID glyph = code ? face.GlyphOfCode(CharMap::kMacRoman, *code) : 0) return glyph;
  }
  return face.GlyphOfName(name);
}

// The last resort: the code itself, in whatever table the program has.
GlyphID FindInTrueTypeByCode(const Face& face, uint8_t code) {
  if (!face.HasCharMap(CharMap::kFirst)) return face.GlyphOfCID(code);
  for (CharMap map : {CharMap::kSymbol, CharMap::kMacRoman, CharMap::kUnicode, CharMap::kFirst}) {
    if (const GlyphID glyph = FindInSymbolPages(face, map, code)) return glyph;
  }
  return kNotdefGlyph;
}

GlyphID FindInSymbolicTrueType(const Face& face, const GXEncoding& encoding, uint8_t code) {
  if (const GlyphID glyph = FindInSymbolPages(face, CharMap::kSymbol, code)) return glyph;
  // Producers that state an encoding for a symbolic font mean it.
  const char* name = encoding.names[code];
  if (const GlyphID glyph = name ? FindByCharacter(face, name) : 0) return glyph;
  if (const GlyphID glyph = face.GlyphOfCode(CharMap::kMacRoman, code)) return glyph;
  if (const GlyphID glyph = name ? FindInTrueTypeByName(face, name) : 0) return glyph;
  return FindInTrueTypeByCode(face, code);
}

GlyphID FindInTextTrueType(const Face& face, const GXEncoding& encoding, uint8_t code) {
  const char* name = encoding.NameOf(code);
  if (!name) return FindInTrueTypeByCode(face, code);
  if (const GlyphID glyph = FindInTrueTypeByName(face, name)) return glyph;
  // A known character that a Unicode font lacks is missing; its code would give another's glyph.
  const bool missing = face.HasCharMap(CharMap::kUnicode) && GlyphNameToUnicode(name) != 0 &&
                       !face.HasCharMap(CharMap::kSymbol);
  if (missing) return face.GlyphOfCode(CharMap::kUnicode, kSymbolPages[1] + code);
  return FindInTrueTypeByCode(face, code);
}

GlyphID FindInNamedGlyphs(const Face& face, const GXEncoding& encoding, uint8_t code) {
  if (const char* name = encoding.names[code]) return FindGlyphByName(face, name);
  if (const GlyphID glyph = face.GlyphOfCode(CharMap::kBuiltIn, code)) return glyph;
  const char* name = encoding.NameOf(code);
  if (const GlyphID glyph = name ? FindGlyphByName(face, name) : 0) return glyph;
  return face.HasCharMap(CharMap::kFirst) ? FindInTrueTypeByCode(face, code) : kNotdefGlyph;
}

// The character of a code page's code, through the host's conversion of that page.
GlyphID FindInCodePage(const Face& face, uint32_t code_page, uint32_t code) {
  char bytes[2];
  size_t length = 0;
  if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
  bytes[length++] = static_cast<char>(code);
  const std::optional<U16String> units =
      HostToUtf16(EncCodePageToCharset(code_page), std::string_view(bytes, length));
  if (!units || units->empty()) return kNotdefGlyph;
  char32_t character = (*units)[0];
  size_t used = 1;
  if (character >= 0xD800 && character < 0xDC00 && units->size() > 1 && (*units)[1] >= 0xDC00 &&
      (*units)[1] < 0xE000) {
    character = 0x10000 + ((character - 0xD800) << 10) + ((*units)[1] - 0xDC00);
    used = 2;
  }
  // Two bytes that the page reads as two characters are no code of it.
  if (units->size() != used) return kNotdefGlyph;
  return face.GlyphOfCode(CharMap::kUnicode, character);
}

GlyphID FindCID(const Face& face, const Vector<uint16_t>& glyphs_by_cid, uint32_t cid) {
  if (glyphs_by_cid.empty()) return face.GlyphOfCID(cid);
  return cid < glyphs_by_cid.size() ? face.GlyphOfCID(glyphs_by_cid[cid]) : kNotdefGlyph;
}

}  // namespace

Ref<GXEncoding> GXEncoding::NewFromGlyphNames(const GlyphNames& names) {
  auto encoding = MakeRef<GXEncoding>();
  encoding->names = names;
  return encoding;
}

Ref<GXEncoding> GXEncoding::NewForCIDs(Vector<uint16_t> glyphs_by_cid) {
  auto encoding = MakeRef<GXEncoding>();
  encoding->codes_are_cids = true;
  encoding->glyphs_by_cid = std::move(glyphs_by_cid);
  return encoding;
}

Ref<GXEncoding> GXEncoding::NewForCMap(Ref<PDCMap> cmap, Vector<uint16_t> glyphs_by_cid) {
  Ref<GXEncoding> encoding = NewForCIDs(std::move(glyphs_by_cid));
  encoding->cmap = std::move(cmap);
  return encoding;
}

Ref<GXEncoding> GXEncoding::NewForCodePage(uint32_t code_page) {
  auto encoding = MakeRef<GXEncoding>();
  encoding->code_page = code_page;
  return encoding;
}

const char* GXEncoding::NameOf(uint8_t code) const {
  return names[code] || !default_names ? names[code] : (*default_names)[code];
}

GlyphID GXEncoding::FindGlyph(const Face& face, uint32_t code) const {
  if (codes_are_cids && cmap) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(code >> 24), static_cast<uint8_t>(code >> 16),
                              static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    const size_t length = code > 0xFFFFFF ? 4 : code > 0xFFFF ? 3 : code > 0xFF ? 2 : 1;
    CMapCode mapped = cmap->Lookup(ByteSpan(bytes + 4 - length, length));
    // A byte that the CMap does not map by itself is the second of a two-byte code.
    if (length == 1 && (mapped.length != 1 || mapped.kind != CMapValueKind::kCID)) {
      const CMapCode two = cmap->Lookup(ByteSpan(bytes + 2, 2));
      if (two.length == 2) mapped = two;
    }
    if (mapped.kind != CMapValueKind::kCID) return kNotdefGlyph;
    return FindCID(face, glyphs_by_cid, mapped.value);
  }
  if (unicode_codes && code > 0xFFFF) {
    const uint32_t high = code >> 16, low = code & 0xFFFF;
    const bool pair = high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
    const uint32_t value = pair ? 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00) : code;
    return value <= 0x10FFFF ? face.GlyphOfCode(CharMap::kUnicode, value) : kNotdefGlyph;
  }
  if (codes_are_cids) return FindCID(face, glyphs_by_cid, code);
  if (code_page != 0) return FindInCodePage(face, code_page, code);
  const auto byte = static_cast<uint8_t>(code);
  switch (face.technology()) {
    case FontTechnology::kType1:
      return FindInNamedGlyphs(face, *this, byte);
    case FontTechnology::kCIDKeyed:
      if (!face.HasCharMap(CharMap::kFirst)) return face.GlyphOfCID(byte);
      [[fallthrough]];
    default:
      return symbolic ? FindInSymbolicTrueType(face, *this, byte)
                      : FindInTextTrueType(face, *this, byte);
  }
}

GlyphID FindGlyphByName(const Face& face, const char* name) {
  if (face.technology() != FontTechnology::kType1) return FindInTrueTypeByName(face, name);
  const GlyphID glyph = face.GlyphOfName(name);
  return glyph != kNotdefGlyph ? glyph : FindByCharacter(face, name);
}

}  // namespace zolf
