// Small font programs for tests. Each glyph is a square whose side tells which glyph it is.
#pragma once

#include <cmath>
#include <string>

#include "fonts/printing/sfnt_writing.h"
#include "fonts/printing/truetype_builder.h"
#include "glyphs/outline.h"
#include "glyphs/sfnt_table.h"
#include "support/files.h"
#include "values/geometry/fixed.h"

namespace zolf::test {

// In thousandths of the font size; 0 for a blank glyph.
inline int SideOf(const GlyphOutline& outline) {
  const KSFloatRect box = outline.Bounds();
  return static_cast<int>(std::lround((box.right - box.left) * 1000));
}

// The record of a table in the directory of a TrueType or OpenType file.
inline size_t FindTableRecord(ByteSpan file, std::string_view tag) {
  return AsChars(file).find(tag);
}

inline void Overwrite(Bytes& file, size_t offset, ByteSpan bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
}

// Glyph n, from 1 to 3, has the side 100 n, and the code 0x40 + n in a (1, 0) and a (3, 0) cmap.
inline Bytes SymbolicTrueType(std::string_view postscript_name = {}) {
  TTFontParams params;
  params.head.units_per_em = 1000;
  params.names[1] = "Squares";
  params.names[6] = String(postscript_name);
  TTBuilder builder(params);
  builder.BeginGlyph(0, 500);
  builder.EndGlyph();
  for (int glyph = 1; glyph <= 3; ++glyph) {
    const KSFixed side = KSFixedFromInt(100 * glyph);
    builder.BeginGlyph(0x40 + glyph, 500);
    for (KSFixedPoint corner : {KSFixedPoint{side, 0}, {side, side}, {0, side}})
      builder.LineTo(corner);
    builder.ClosePath();
    builder.EndGlyph();
  }
  return builder.Finish();
}

// The same with a (3, 1) cmap, in which glyph n is U+F040 + n.
inline Bytes UnicodeTrueType() {
  Bytes file = SymbolicTrueType();
  file[SfntTable(file).U32(FindTableRecord(file, "cmap") + 8) + 15] = 1;
  return file;
}

// A bare CID-keyed CFF program. Glyph 1 is CID 20, with the side 100; glyph 2 is CID 1, with 50.
inline Bytes CIDKeyedCFF() {
  constexpr uint8_t k0 = 139;  // Small numbers are stored with this added.
  const Bytes head = {1, 0, 4, 1, /* names */ 0, 1, 1, 1, 2, 'C'};
  const Bytes strings_and_subroutines = {0, 0, 0, 0};
  const Bytes charset = {0, 0, 20, 0, 1};
  const Bytes font_dict_select = {0, 0, 0, 0};
  const Bytes char_strings = {0,  3,  1,  1,        2,        10,       18, 14,
                              k0, k0, 21, k0 + 100, k0 + 100, k0 - 100, 6,  14,
                              k0, k0, 21, k0 + 50,  k0 + 50,  k0 - 50,  6,  14};
  constexpr uint8_t kTopSize = 15;
  const auto at_charset = static_cast<uint8_t>(k0 + head.size() + 5 + kTopSize + 4);
  const auto at_select = static_cast<uint8_t>(at_charset + charset.size());
  const auto at_glyphs = static_cast<uint8_t>(at_select + font_dict_select.size());
  const auto at_font_dicts = static_cast<uint8_t>(at_glyphs + char_strings.size());
  const Bytes top = {
      0,  1,         1,  1,  kTopSize + 1, k0 + 1, k0 + 1,        k0, 12, 30, at_charset,
      15, at_select, 12, 37, at_glyphs,    17,     at_font_dicts, 12, 36};
  const Bytes font_dicts = {0, 1, 1, 1, 4, k0, k0, 18};
  Bytes file;
  for (const Bytes& part :
       {head, top, strings_and_subroutines, charset, font_dict_select, char_strings, font_dicts}) {
    file.Append(part);
  }
  return file;
}

// The same program in an OpenType wrapper.
inline Bytes WrappedCIDKeyedCFF() {
  Bytes file = SymbolicTrueType();
  const Bytes program = CIDKeyedCFF();
  Bytes record(AsBytes("CFF "));
  Put32(record, 0, file.size(), program.size());
  Overwrite(file, FindTableRecord(file, "glyf"), record);
  Overwrite(file, 0, AsBytes("OTTO"));
  file.Append(program);
  return file;
}

// The squares with a (3, 10) cmap of the given (character, glyph) pairs, in rising order.
inline Bytes TrueTypeWithCharacters(std::initializer_list<std::pair<char32_t, uint16_t>> pairs) {
  Bytes file = SymbolicTrueType();
  Bytes cmap;
  const auto groups = static_cast<uint32_t>(pairs.size());
  Put16(cmap, /* version */ 0, /* subtables */ 1, /* Windows */ 3, /* UCS-4 */ 10);
  Put32(cmap, /* offset */ 12);
  Put16(cmap, /* format */ 12, /* reserved */ 0);
  Put32(cmap, /* length */ 16 + 12 * groups, /* language */ 0, groups);
  for (const auto& [character, glyph] : pairs) Put32(cmap, character, character, glyph);
  Bytes record(AsBytes("cmap"));
  Put32(record, 0, file.size(), cmap.size());
  Overwrite(file, FindTableRecord(file, "cmap"), record);
  file.Append(cmap);
  return file;
}

// The regular sans face of fonts-urw-base35.
inline Bytes PackagedType1() {
  return Bytes(AsBytes(ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")));
}

inline Bytes PackagedCFF() {
  const std::string file = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  const SfntTable record = SfntTable(AsBytes(file)).At(FindTableRecord(AsBytes(file), "CFF "));
  return Bytes(AsBytes(file).subspan(record.U32(8), record.U32(12)));
}

}  // namespace zolf::test
