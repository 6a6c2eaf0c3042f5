/*
 * Turns glyphs of a font into paths, and a string into one black text leaf for the page
 * information of printer marks. Label looks each character up in the font's face and places its
 * glyph at the pen, then moves the pen on by the glyph's advance. The run names this object as its
 * glyph source, so whoever draws the leaf can come back for outlines.
 */
#include "graphics/print/marks_label.h"

#include "glyphs/face.h"
#include "graphics/model/paint.h"
#include "graphics/model/shape.h"

namespace zolf::vexel {

void AppendGlyphOutline(const GXFontDict& font, uint32_t glyph, Path& path) {
  font.Outline(glyph).Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
    const auto at = [&](size_t i) { return Point{points[i].x, points[i].y}; };
    if (verb == OutlineVerb::kMove) path.MoveTo(at(0));
    if (verb == OutlineVerb::kLine) path.LineTo(at(0));
    if (verb == OutlineVerb::kCurve) path.CurveTo(at(0), at(1), at(2));
    if (verb == OutlineVerb::kClose) path.Close();
  });
}

void MarksGlyphs::AppendOutline(uint32_t glyph, Path& path) const {
  AppendGlyphOutline(*font_, glyph, path);
}

std::optional<Leaf> MarksGlyphs::Label(std::u16string_view text, Point origin, double size) const {
  const Face* face = font_->face();
  // Written as a negation so that a NaN size is refused along with zero and negative ones.
  if (!face || text.empty() || !(size > 0)) return std::nullopt;
  TextRun run;
  run.source = Ref<const GlyphSource>(this);
  // Outlines have y down, and the space of the label y up.
  run.matrix = Matrix{size, 0, 0, -size, 0, 0};
  double x = origin.x;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t character = text[i];
    size_t units = 1;
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. An unpaired surrogate is looked up as it stands.
    if (character >= 0xD800 && character < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      character = 0x10000 + ((character - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    const GlyphID glyph = face->GlyphOfCode(CharMap::kUnicode, character);
    if (glyph != 0) {
      run.glyphs.push_back({glyph, static_cast<float>(x), static_cast<float>(origin.y)});
      run.unicode.insert(run.unicode.end(), text.begin() + static_cast<ptrdiff_t>(i),
                         text.begin() + static_cast<ptrdiff_t>(i + units));
      // Each glyph has one count here, 1 or 2 units, so that the run's Unicode text can be split
      // among its glyphs.
      run.unicode_counts.push_back(static_cast<uint16_t>(units));
    }
    // A character the font lacks leaves the room of a space.
    const GlyphID advance_glyph = glyph != 0 ? glyph : face->GlyphOfCode(CharMap::kUnicode, ' ');
    // Advances are in thousandths of the size: 500 at size 12 moves the pen by 6.
    x += face->Advance(advance_glyph) / 1000 * size;
    i += units - 1;
  }
  if (run.glyphs.empty()) return std::nullopt;
  Leaf leaf;
  leaf.shape = Shape::Text(std::move(run));
  leaf.paint = Paint::Gray(0);
  return leaf;
}

}  // namespace zolf::vexel
