// A stand-in for a missing Latin font: another font's shapes, fitted to the missing font's widths.
#pragma once

#include <array>
#include <string_view>

#include "glyphs/font.h"

namespace zolf {

class GXFontSet;

struct FauxFontDescription {
  bool fixed_pitch = false;
  bool serif = false;
  bool bold = false;
  bool italic = false;
  FontTechnology technology = FontTechnology::kType1;
  // By code, at font size 1. A glyph whose width is not positive keeps its own.
  std::array<float, 256> widths{};
};

// The font is tied to `encoding`, whatever encoding it is used with. Null when the set has none of
// the faces that serve the standard fonts.
Ref<GXFontDict> NewFauxFont(const FauxFontDescription& description, Ref<GXEncoding> encoding,
                            std::string_view name, GXFontSet& font_set);

}  // namespace zolf
