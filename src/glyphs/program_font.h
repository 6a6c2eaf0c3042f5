// Fonts whose glyphs come straight from a font program, and the fonts derived from those.
#pragma once

#include <span>
#include <string_view>

#include "glyphs/font.h"

namespace zolf {

// A face in a font file, described without opening it.
struct FontFile {
  // The same for the same face in another run, unless its names have changed.
  String Identity() const;

  FontNames names;
  FontTechnology technology = FontTechnology::kType1;
  String path;
  int32_t index = 0;
  // The face may be for Chinese, Japanese or Korean, so its writing script must be read from it.
  bool cjk_language = false;
  // The face reports one or more design axes: a multiple-master Type 1 face or a variable one.
  bool design_axes = false;
  // A variable face (OpenType font variations), rather than a multiple-master one.
  bool variable = false;
};

// `name` replaces the program's PostScript name.
Ref<GXFontDict> NewFont(Ref<Face> face, std::string_view name);

// The file is opened when a glyph is first wanted.
Ref<GXFontDict> NewFont(const FontFile& file);

// An instance of a multiple-master or variable font; null when the file cannot be opened.
Ref<GXFontDict> NewDesignInstance(const FontFile& file, std::span<const float> design);

// The same glyphs under another PostScript name.
Ref<GXFontDict> NewCopiedFont(Ref<GXFontDict> font, std::string_view name);

// The same glyphs with heavier stems; null for a font that has no program.
Ref<GXFontDict> NewSyntheticBoldFont(Ref<GXFontDict> font, std::string_view name);

}  // namespace zolf
