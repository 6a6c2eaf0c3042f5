#include <gtest/gtest.h>

#include <algorithm>

#include "glyphs/face.h"
#include "glyphs/family_list.h"
#include "glyphs/font_writer.h"
#include "glyphs/installed_fonts.h"

// These need fonts-dejavu-core, fonts-urw-base35 and fonts-noto-cjk.
namespace zolf::test {
namespace {

const FontFile& Installed(std::string_view postscript) {
  for (const FontFile& file : InstalledFonts()) {
    if (file.names.postscript == postscript && IsSfntFile(file)) return file;
  }
  ADD_FAILURE() << postscript << " is not installed";
  static const FontFile none;
  return none;
}

FontSource SourceOf(const FontFile& file) { return {file.path.c_str(), file.index}; }

Ref<Face> FaceOf(const Bytes& program) { return Face::FromBytes(program); }

TEST(FontWriter, SubsetKeepsIdsNamesAndOnlyTheListedGlyphs) {
  const FontFile& file = Installed("DejaVuSans");
  const Ref<Face> original = Face::FromFile(file.path.c_str(), file.index);
  ASSERT_TRUE(original);
  const GlyphID a = original->GlyphOfCode(CharMap::kUnicode, 'A');
  const GlyphID z = original->GlyphOfCode(CharMap::kUnicode, 'Z');
  // "f" and "i" make a ligature through GSUB, which must not pull it in.
  const GlyphID f = original->GlyphOfCode(CharMap::kUnicode, 'f');
  const GlyphID fi = original->GlyphOfName("fi");
  ASSERT_NE(fi, kNotdefGlyph);
  const GlyphID kept[] = {a, f, original->GlyphOfCode(CharMap::kUnicode, 'i')};
  const std::optional<Bytes> subset = WriteSubset(SourceOf(file), kept);
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->size(), 40'000u);
  const Ref<Face> face = FaceOf(*subset);
  ASSERT_TRUE(face);
  // Ids are kept, so the program ends at the last listed glyph.
  EXPECT_EQ(face->info().glyph_count, *std::max_element(std::begin(kept), std::end(kept)) + 1);
  EXPECT_EQ(face->GlyphName(a), "A");
  EXPECT_FALSE(face->LoadOutline(a).empty());
  EXPECT_FALSE(face->LoadOutline(f).empty());
  EXPECT_TRUE(face->LoadOutline(z).empty());
  EXPECT_TRUE(face->LoadOutline(fi).empty());
  EXPECT_EQ(face->GlyphOfCode(CharMap::kUnicode, 'A'), a);
  EXPECT_EQ(face->Advance(a), original->Advance(a));
  // The Mac Roman subtable that simple fonts are read through stays, for the kept glyphs.
  ASSERT_TRUE(original->HasCharMap(CharMap::kMacRoman));
  ASSERT_TRUE(face->HasCharMap(CharMap::kMacRoman));
  EXPECT_EQ(face->GlyphOfCode(CharMap::kMacRoman, 'A'),
            original->GlyphOfCode(CharMap::kMacRoman, 'A'));
  EXPECT_EQ(face->GlyphOfCode(CharMap::kMacRoman, 'Z'), kNotdefGlyph);

  // With the layout tables, their closure comes too.
  const std::optional<Bytes> laid_out = WriteSubset(SourceOf(file), kept, {.keep_layout = true});
  ASSERT_TRUE(laid_out);
  EXPECT_FALSE(FaceOf(*laid_out)->LoadOutline(fi).empty());
}

TEST(FontWriter, WholeFaceComesOutOfItsCollection) {
  const FontFile& file = Installed("NotoSansCJKkr-Regular");
  ASSERT_GT(file.index, 0);
  const std::optional<Bytes> whole = WriteWholeSfnt(SourceOf(file));
  ASSERT_TRUE(whole);
  const Ref<Face> face = FaceOf(*whole);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->info().names.postscript, "NotoSansCJKkr-Regular");
  EXPECT_EQ(face->faces_in_file(), 1);
}

TEST(FontWriter, CFFTableOfAnOpenTypeFace) {
  const std::optional<Bytes> cff = ReadCFFTable(SourceOf(Installed("NimbusSans-Regular")));
  ASSERT_TRUE(cff);
  ASSERT_GT(cff->size(), 4u);
  EXPECT_EQ((*cff)[0], 1);  // major version
  const Ref<Face> face = FaceOf(*cff);
  ASSERT_TRUE(face);
  EXPECT_NE(face->GlyphOfName("A"), kNotdefGlyph);
  EXPECT_FALSE(ReadCFFTable(SourceOf(Installed("DejaVuSans"))));
}

TEST(FontWriter, UnreadableSourcesGiveNothing) {
  const FontSource sources[] = {{nullptr, 0}, {"/nonexistent/font.ttf", 0}, {"/etc/hostname", 0}};
  const GlyphID glyphs[] = {1};
  for (const FontSource& source : sources) {
    EXPECT_FALSE(WriteSubset(source, glyphs));
    EXPECT_FALSE(WriteWholeSfnt(source));
    EXPECT_FALSE(ReadCFFTable(source));
  }
  const FontFile& file = Installed("DejaVuSans");
  EXPECT_FALSE(WriteWholeSfnt({file.path.c_str(), 5}));
}

}  // namespace
}  // namespace zolf::test
