// The fourteen standard fonts (ISO 32000-1, 9.6.2.2): names, metrics and widths, with no font file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "glyphs/encodings.h"

namespace zolf {

// Each family has four styles in a row: regular, bold, italic, bold italic.
enum class StandardFont {
  kTimesRoman,
  kTimesBold,
  kTimesItalic,
  kTimesBoldItalic,
  kHelvetica,
  kHelveticaBold,
  kHelveticaOblique,
  kHelveticaBoldOblique,
  kCourier,
  kCourierBold,
  kCourierOblique,
  kCourierBoldOblique,
  kSymbol,
  kZapfDingbats,
};
inline constexpr int kStandardFontCount = 14;

// In thousandths of the font size, as a font descriptor has them.
struct StandardFontInfo {
  const char* name;
  const char* substitute;  // The PostScript name of the installed face that draws it.
  int16_t ascent, cap_height, descent;
  uint32_t flags;
  int16_t left, bottom, right, top;
  int16_t italic_angle, stem_v, stem_h, x_height;
};

const StandardFontInfo& GetStandardFontInfo(StandardFont font);

// The font of exactly this name; no aliases.
std::optional<StandardFont> FindStandardFont(std::string_view name);

// The member of a Latin family, given by its regular font, that has this style.
StandardFont StandardFontWithStyle(StandardFont regular, bool bold, bool italic);

bool IsLatinStandardFont(StandardFont font);

// The encoding that is built into the font.
NamedEncoding StandardFontEncoding(StandardFont font);

// None for a glyph that the font lacks. A Courier font has the same width for any name.
std::optional<int> StandardGlyphWidth(StandardFont font, std::string_view glyph_name);

}  // namespace zolf
