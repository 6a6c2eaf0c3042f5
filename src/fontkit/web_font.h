// A standalone OpenType font with CFF outlines, made from glyph shapes, their advances and a
// character map, with the tables that browsers and font sanitizers ask for (OpenType: CFF, OS/2,
// cmap, head, hhea, hmtx, maxp, name, post). Unhinted; no subroutines are made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zolf {

enum class FkWebVerb : uint8_t { kMove, kLine, kCurve };

// One glyph: its contours in font units with y up, each begun by a move and closed implicitly.
struct FkWebGlyph {
  std::vector<FkWebVerb> verbs;
  std::vector<float> coordinates;  // x, y of each point: one for a move or line, three for a curve
  float advance = 0;
};

struct FkWebFontInfo {
  std::string family;  // Latin-1 or ASCII
  std::string style = "Regular";
  std::string postscript_name;  // made printable ASCII when written
  uint16_t units_per_em = 1000;
  int16_t ascent = 800;
  int16_t descent = -200;  // below the baseline: negative
  int16_t line_gap = 0;
  int16_t cap_height = 0;
  int16_t x_height = 0;
  float italic_angle = 0;
  uint16_t weight = 400;
  bool bold = false;
  bool italic = false;
  bool fixed_pitch = false;
};

// Glyph 0 is the .notdef glyph; there must be one and at most 65,535. `characters` pairs Unicode
// values with glyph indexes; the first pair of a value counts, values above 0x10FFFF, surrogates
// and glyphs out of range are left out. Empty when the glyphs cannot be written.
std::vector<uint8_t> FkWriteWebFont(const FkWebFontInfo& info,
                                    const std::vector<FkWebGlyph>& glyphs,
                                    std::vector<std::pair<uint32_t, uint16_t>> characters);

// The tables of an sfnt file in memory, in directory order; empty when the directory does not fit
// the bytes.
struct FkSfntSpan {
  uint32_t tag = 0;
  uint32_t checksum = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};
std::vector<FkSfntSpan> FkSfntTableList(const std::vector<uint8_t>& sfnt);

}  // namespace zolf
