// Takes a PostScript-style font name apart.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

// What the words of a name say about the style.
enum FontNameStyle : uint32_t {
  kNameSlanted = 0x1,
  kNameOblique = 0x2,
  kNameItalic = 0x4,
  kNameRoman = 0x8,
  kNameSwash = 0x10,
  kNameExpert = 0x20,
  kNameMonospace = 0x40,
  kNameOutline = 0x80,
  kNameSymbol = 0x100,
  kNameScript = 0x200,
  kNameSmallCaps = 0x400,
  kNameOldStyle = 0x800,
  kNameShadow = 0x1000,
  kNameSans = 0x2000,
  kNameSerif = 0x4000,
  kNameAnySlant = kNameSlanted | kNameOblique | kNameItalic,
};

struct ParsedFontName {
  String family;        // With spaces between its words: "Bitstream Futura Book".
  String base_name;     // The family without foundry and numbering: "Futura Book".
  int width_class = 5;  // 1 (ultra-condensed) to 9 (ultra-expanded).
  int weight = 400;
  uint32_t style = 0;  // FontNameStyle bits.
};

ParsedFontName ParseFontName(std::string_view name);

// A subset tag is six capital letters and a plus sign (ISO 32000-1, 9.6.4).
inline constexpr size_t kSubsetTagLength = 7;
bool HasSubsetTag(std::string_view name);
std::string_view WithoutSubsetTag(std::string_view name);
// As WithoutSubsetTag, but a hyphen may stand for the plus sign.
std::string_view StripSubsetPrefix(std::string_view name);

}  // namespace zolf
