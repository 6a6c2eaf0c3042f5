// The page information of printer marks as text of the font that the job gives for the marks.
#pragma once

#include <optional>
#include <string_view>

#include "glyphs/font.h"
#include "graphics/model/graphic.h"
#include "graphics/model/text.h"

namespace zolf::vexel {

// Appends a glyph's outline in the font's glyph space to the path.
void AppendGlyphOutline(const GXFontDict& font, uint32_t glyph, Path& path);

// The glyphs of a font-library font, found by Unicode character, for the ports that download it.
class MarksGlyphs final : public GlyphSource {
 public:
  explicit MarksGlyphs(Ref<const GXFontDict> font) : font_(std::move(font)) {}

  void AppendOutline(uint32_t glyph, Path& path) const override;
  const GXFontDict* font() const override { return font_.get(); }

  // The text painted black, `size` points high, its baseline starting at `origin` of a space with
  // y up; nothing when the font has none of its glyphs.
  std::optional<Leaf> Label(std::u16string_view text, Point origin, double size) const;

 private:
  Ref<const GXFontDict> font_;
};

}  // namespace zolf::vexel
