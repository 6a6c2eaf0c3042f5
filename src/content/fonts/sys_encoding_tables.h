// The fixed tables behind system encodings: the character collections of the predefined CMaps,
// what each system code page is, and the glyph names of the base encodings.
#pragma once

#include <cstdint>
#include <string_view>

#include "glyphs/encodings.h"
#include "zolf/base.h"

namespace zolf {

struct PredefinedCMapInfo {
  const char* ordering;
  int32_t supplement;
  bool unicode;  // a UCS-2 or UTF-16 CMap
};

// Null for a CMap name without a character collection.
const PredefinedCMapInfo* FindPredefinedCMapInfo(std::string_view cmap_name);

enum class CodePageSubEncoding { kNone, kWinAnsi, kMacRomanWithEuro, kBuiltIn };

struct CodePageInfo {
  bool known = false;
  bool multi_byte = false;
  const char* ordering = nullptr;
  int32_t supplement = -1;
  CodePageSubEncoding sub_encoding = CodePageSubEncoding::kNone;
};

CodePageInfo FindCodePageInfo(int32_t code_page);

// The table of a base encoding's name: StandardEncoding for KSAtomNull and for names that have
// none of their own. Null entries are codes without a glyph.
const GlyphNames& BaseEncodingNames(KSAtom base_name);

}  // namespace zolf
