/*
 * Checks text layout and font fallback with the DejaVu Sans that is installed. Laid out glyphs are
 * compared with those that the face's Unicode cmap gives for single characters, so a difference
 * shows that shaping took place. The second test reads the line metrics and asks for a font that
 * can show a Greek letter.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "glyphs/face.h"
#include "glyphs/family_list.h"
#include "glyphs/installed_fonts.h"
#include "glyphs/text_layout.h"

// These need fonts-dejavu-core.
namespace zolf::test {
namespace {

// Gives a pointer into the list of installed fonts, or null when the font is missing, so callers
// have to check it first.
const FontFile* DejaVuSans() {
  for (const FontFile& file : InstalledFonts()) {
    if (file.names.postscript == "DejaVuSans" && IsSfntFile(file)) return &file;
  }
  return nullptr;
}

TEST(TextLayout, JoinsArabicAndGivesItInVisualOrder) {
  const FontFile* file = DejaVuSans();
  ASSERT_NE(file, nullptr);
  const Ref<Face> face = Face::FromFile(file->path.c_str(), file->index);
  ASSERT_TRUE(face);
  // Beh, then alef: joined, the beh takes its initial form, and the alef comes out first.
  const Vector<GlyphID> glyphs = LayOutText({file->path.c_str(), file->index}, u"\u0628\u0627", 10);
  ASSERT_EQ(glyphs.size(), 2u);
  const GlyphID isolated_beh = face->GlyphOfCode(CharMap::kUnicode, 0x0628);
  const GlyphID alef = face->GlyphOfCode(CharMap::kUnicode, 0x0627);
  EXPECT_NE(glyphs[0], alef);  // the final form of alef
  // The beh comes second in visual order, and a glyph other than the cmap's shows that it was
  // joined.
  EXPECT_NE(glyphs[1], isolated_beh);
  EXPECT_NE(glyphs[1], kNotdefGlyph);

  const Vector<GlyphID> latin = LayOutText({file->path.c_str(), file->index}, u"AB", 10);
  ASSERT_EQ(latin.size(), 2u);
  EXPECT_EQ(latin[0], face->GlyphOfCode(CharMap::kUnicode, 'A'));
  EXPECT_EQ(latin[1], face->GlyphOfCode(CharMap::kUnicode, 'B'));
  EXPECT_TRUE(LayOutText({"/nonexistent.ttf", 0}, u"AB", 10).empty());
}

TEST(TextLayout, LineMetricsAndFallbackFaces) {
  const FontFile* file = DejaVuSans();
  ASSERT_NE(file, nullptr);
  const Ref<Face> face = Face::FromFile(file->path.c_str(), file->index);
  const std::optional<LineMetricsEm> metrics = face->LineMetrics();
  ASSERT_TRUE(metrics);
  EXPECT_GT(metrics->ascent, 0.5);
  EXPECT_LT(metrics->descent, 0);
  // The descent is negative, so subtracting it adds its depth to the line height.
  EXPECT_NEAR(metrics->ascent - metrics->descent + metrics->line_gap, 1.16, 0.1);

  const char32_t alpha[] = {U'\u03b1'};
  const std::optional<FontFile> greek = FindFallbackFont("el", alpha);
  ASSERT_TRUE(greek);
  const Ref<Face> found = Face::FromFile(greek->path.c_str(), greek->index);
  ASSERT_TRUE(found);
  // Any family will do, as long as the face found really has the letter.
  EXPECT_NE(found->GlyphOfCode(CharMap::kUnicode, 0x03b1), kNotdefGlyph);
}

}  // namespace
}  // namespace zolf::test
