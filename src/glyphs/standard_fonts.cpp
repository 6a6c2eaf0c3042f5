/*
 * Answers questions about the standard fonts from constant tables. The number of a StandardFont
 * ties the functions together: it indexes the metrics table and the width columns, and the style
 * and family tests are arithmetic and comparison on it. The enumerators, the rows of
 * kStandardFonts and the width columns therefore have to stay in one order. No function changes
 * any state, so calls may come in any order.
 */
#include "glyphs/standard_fonts.h"

#include <algorithm>
#include <iterator>

namespace zolf {
namespace {

// One row per glyph name. StandardGlyphWidth searches the rows by halving, so they have to be
// sorted by name in byte order.
struct LatinWidths {
  const char* name;
  uint16_t widths[8];  // The Times and Helvetica fonts, in the order of StandardFont.
};

#include "glyphs/generated/standard_widths.inc"

constexpr int kCourierWidth = 600;

// clang-format off
constexpr StandardFontInfo kStandardFonts[kStandardFontCount] = {
    // name, substitute,
    //  ascent, cap height, descent, flags, box, italic angle, stem V, stem H, x height
    {"Times-Roman", "NimbusRoman-Regular",
        683, 662, -217,  50, -168, -218, 1000,  898,   0,  84,  84, 450},
    {"Times-Bold", "NimbusRoman-Bold",
        683, 676, -217,  50, -168, -218, 1000,  935,   0, 139, 139, 461},
    {"Times-Italic", "NimbusRoman-Italic",
        683, 653, -217, 114, -169, -217, 1010,  883, -15,  76,  76, 441},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic",
        683, 669, -217, 114, -200, -218,  996,  921, -15, 121, 121, 462},
    {"Helvetica", "NimbusSans-Regular",
        718, 718, -207,  48, -166, -225, 1000,  931,   0,  88,  88, 523},
    {"Helvetica-Bold", "NimbusSans-Bold",
        718, 718, -207,  48, -170, -228, 1003,  962,   0, 140, 140, 532},
    {"Helvetica-Oblique", "NimbusSans-Italic",
        718, 718, -207, 112, -171, -225, 1116,  931, -12,  88,  88, 523},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic",
        718, 718, -207, 112, -175, -228, 1114,  962, -12, 140, 140, 532},
    {"Courier", "NimbusMonoPS-Regular",
        627, 572, -194,  51,   -6, -249,  639,  803,   0,  51,  51, 434},
    {"Courier-Bold", "NimbusMonoPS-Bold",
        627, 572, -194,  51,  -88, -249,  697,  811,   0, 106,  84, 434},
    {"Courier-Oblique", "NimbusMonoPS-Italic",
        627, 572, -194, 115,  -49, -249,  749,  803, -11,  51,  51, 434},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic",
        627, 572, -194, 115,  -49, -249,  758,  811, -11, 106,  84, 434},
    {"Symbol", "StandardSymbolsPS",
          0,   0,    0,  20, -180, -293, 1090, 1010,   0,  95,  92,   0},
    {"ZapfDingbats", "D050000L",
          0,   0,    0,  20,   -1, -143,  981,  820,   0, 100, 100,   0},
};
// clang-format on

}  // namespace

const StandardFontInfo& GetStandardFontInfo(StandardFont font) {
  return kStandardFonts[static_cast<int>(font)];
}

std::optional<StandardFont> FindStandardFont(std::string_view name) {
  for (int i = 0; i < kStandardFontCount; ++i) {
    if (kStandardFonts[i].name == name) return static_cast<StandardFont>(i);
  }
  return std::nullopt;
}

// Adds 1 for bold and 2 for italic: kHelvetica (4) with both gives 7, kHelveticaBoldOblique. The
// start has to be the regular font, as kHelveticaBold (5) plus bold is 6, the oblique.
StandardFont StandardFontWithStyle(StandardFont regular, bool bold, bool italic) {
  return static_cast<StandardFont>(static_cast<int>(regular) + (bold ? 1 : 0) + (italic ? 2 : 0));
}

bool IsLatinStandardFont(StandardFont font) { return font < StandardFont::kSymbol; }

NamedEncoding StandardFontEncoding(StandardFont font) {
  if (IsLatinStandardFont(font)) return NamedEncoding::kStandard;
  return font == StandardFont::kSymbol ? NamedEncoding::kSymbol : NamedEncoding::kZapfDingbats;
}

std::optional<int> StandardGlyphWidth(StandardFont font, std::string_view glyph_name) {
  if (!IsLatinStandardFont(font)) {
    // The widths of these two fonts are stored by character code, so the name goes through the
    // built-in encoding first.
    const auto code = CodeOfGlyphName(StandardFontEncoding(font), glyph_name);
    if (!code) return std::nullopt;
    return font == StandardFont::kSymbol ? kSymbolWidths[*code] : kZapfDingbatsWidths[*code];
  }
  // Only Latin fonts get here, so this takes the Courier ones and leaves the numbers 0 to 7, the
  // columns that a row has.
  if (font >= StandardFont::kCourier) return kCourierWidth;
  const auto found =
      std::partition_point(std::begin(kLatinWidths), std::end(kLatinWidths),
                           [&](const LatinWidths& row) { return row.name < glyph_name; });
  // The search stops at the first row not below the name, which for an unknown name is a neighbour
  // or the end.
  if (found == std::end(kLatinWidths) || found->name != glyph_name) return std::nullopt;
  return found->widths[static_cast<int>(font)];
}

}  // namespace zolf
