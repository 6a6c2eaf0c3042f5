/*
 * Writes a four-glyph font with FkWriteWebFont and checks it from outside. FreeType loads it both
 * as a plain OpenType file and wrapped by WrapWoff, and its glyph map, outlines and advances are
 * compared with the input. The WOFF wrapping is also read field by field against the table list of
 * the plain font. Input that cannot make a font has to give an empty result.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codecs/flate/flate.h"
#include "fontkit/sfnt_writer.h"
#include "fontkit/web_font.h"
#include "fonts/web_font.h"

namespace zolf {
namespace {

// A square glyph for 'A', a triangle with a curve for 'B', and an empty space.
std::vector<FkWebGlyph> Glyphs() {
  // The position in this vector is the glyph index that the character pairs name. Glyph 0 is what
  // unmapped characters fall back to.
  std::vector<FkWebGlyph> glyphs(4);
  glyphs[0].advance = 500;
  // Points are a flat list of x and y, one point for a move or a line. The fractional 700.4 shows
  // the rounding: it is read back as 700.
  glyphs[1] = {{FkWebVerb::kMove, FkWebVerb::kLine, FkWebVerb::kLine, FkWebVerb::kLine},
               {100, 0, 600, 0, 600, 700.4f, 100, 700.4f},
               650};
  // A curve takes three points, two controls and an end, so these three verbs use five points or
  // ten numbers.
  glyphs[2] = {{FkWebVerb::kMove, FkWebVerb::kLine, FkWebVerb::kCurve},
               {-50, -200, 1500, 0, 1400, 300, 700, 900, 0, 500},
               1600};
  glyphs[3].advance = 250;
  return glyphs;
}

// Holds a FreeType library and one face. FT_New_Memory_Face does not copy the bytes, so the vector
// must outlive this object. If loading fails the face stays null, which the caller has to check.
struct Loaded {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit Loaded(const std::vector<uint8_t>& bytes) {
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
  }
  ~Loaded() {
    // The face goes first, because closing the library would free it too.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
};

TEST(WebFontTest, ReadsBackAsAnOpenTypeFontWithItsShapesMapsAndMetrics) {
  FkWebFontInfo info;
  info.family = "Test Sans";
  // The space, the slash and the parentheses may not stand in a PostScript name; FreeType reads
  // back "TestSansBold1".
  info.postscript_name = "Test Sans/Bold(1)";
  const std::vector<uint8_t> font = FkWriteWebFont(
      info, Glyphs(),
      {{'B', 2}, {'A', 1}, {' ', 3}, {0x1F600, 2}, {'A', 2}, {0xD800, 1}, {'C', 9}, {0x110000, 1}});
  ASSERT_FALSE(font.empty());
  // The head table's adjustment is chosen so that the whole file sums to this constant.
  EXPECT_EQ(FkSfntChecksum(font.data(), font.size()), kFkSfntChecksumMagic);
  std::vector<uint32_t> tags;
  for (const FkSfntSpan& table : FkSfntTableList(font)) {
    tags.push_back(table.tag);
    // head's own is taken with checkSumAdjustment 0.
    std::vector<uint8_t> bytes(table.data, table.data + table.length);
    // The adjustment is the four bytes at offset 8 of head. It is filled in after the table
    // checksums are taken, so it has to be zeroed to get the same sum again.
    if (table.tag == 0x68656164) std::fill_n(bytes.begin() + 8, 4, 0);
    EXPECT_EQ(FkSfntChecksum(bytes.data(), bytes.size()), table.checksum);
  }
  // The directory must list the tables in ascending order of their tags.
  EXPECT_EQ(tags, (std::vector<uint32_t>{0x43464620, 0x4F532F32, 0x636D6170, 0x68656164, 0x68686561,
                                         0x686D7478, 0x6D617870, 0x6E616D65, 0x706F7374}));

  for (const std::vector<uint8_t>& bytes : {font, [&] {
                                              const Bytes woff =
                                                  WrapWoff(Bytes(font.begin(), font.end()));
                                              return std::vector<uint8_t>(woff.begin(), woff.end());
                                            }()}) {
    const Loaded loaded(bytes);
    ASSERT_NE(loaded.face, nullptr);
    EXPECT_EQ(loaded.face->num_glyphs, 4);
    EXPECT_EQ(loaded.face->units_per_EM, 1000);
    EXPECT_STREQ(FT_Get_Postscript_Name(loaded.face), "TestSansBold1");
    // The first pair of a character counts; surrogates, values beyond Unicode and glyphs out of
    // range are left out; characters beyond the basic plane are mapped too.
    EXPECT_EQ(FT_Get_Char_Index(loaded.face, 'A'), 1u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.face, 'B'), 2u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.face, ' '), 3u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.face, 'C'), 0u);
    EXPECT_EQ(FT_Get_Char_Index(loaded.face, 0x1F600), 2u);

    // Without scaling and hinting FreeType gives coordinates and advances in font units, so they
    // compare directly with the input.
    ASSERT_EQ(FT_Load_Glyph(loaded.face, 1, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& square = loaded.face->glyph->outline;
    EXPECT_EQ(loaded.face->glyph->metrics.horiAdvance, 650);
    FT_BBox box;
    // The control box covers control points as well as points on the outline, so for glyph 2 the
    // top is the control point at 900, whether or not the curve gets there.
    FT_Outline_Get_CBox(&square, &box);
    EXPECT_EQ(box.xMin, 100);
    EXPECT_EQ(box.yMax, 700);
    ASSERT_EQ(FT_Load_Glyph(loaded.face, 2, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_Outline_Get_CBox(&loaded.face->glyph->outline, &box);
    EXPECT_EQ(box.xMin, -50);
    EXPECT_EQ(box.yMin, -200);
    EXPECT_EQ(box.xMax, 1500);
    EXPECT_EQ(box.yMax, 900);
    EXPECT_EQ(loaded.face->glyph->metrics.horiAdvance, 1600);
    ASSERT_EQ(FT_Load_Glyph(loaded.face, 3, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    EXPECT_EQ(loaded.face->glyph->outline.n_points, 0);
    EXPECT_EQ(loaded.face->glyph->metrics.horiAdvance, 250);
  }
}

TEST(WebFontTest, WoffTablesInflateToTheSfntTables) {
  const std::vector<uint8_t> font = FkWriteWebFont({}, Glyphs(), {{'A', 1}});
  const Bytes woff = WrapWoff(Bytes(font.begin(), font.end()));
  ASSERT_GE(woff.size(), 44u);
  // Reads a big-endian 32-bit number, as WOFF fields are stored.
  const auto word = [&](size_t at) {
    return static_cast<uint32_t>(woff[at]) << 24 | woff[at + 1] << 16 | woff[at + 2] << 8 |
           woff[at + 3];
  };
  EXPECT_EQ(word(0), 0x774F4646u);
  EXPECT_EQ(word(4), 0x4F54544Fu);
  EXPECT_EQ(word(8), woff.size());
  EXPECT_EQ(word(12) >> 16, 9u);
  const std::vector<FkSfntSpan> tables = FkSfntTableList(font);
  // The size of the plain font: a 12-byte header and 16 bytes of directory for each of nine
  // tables, 156 in all, to which the loop adds the tables.
  uint32_t sfnt_size = 12 + 16 * 9;
  for (size_t i = 0; i < tables.size(); ++i) {
    // After the 44-byte header each table has a 20-byte entry: tag, offset, stored length,
    // original length and checksum.
    const size_t entry = 44 + 20 * i;
    EXPECT_EQ(word(entry), tables[i].tag);
    EXPECT_EQ(word(entry + 12), tables[i].length);
    EXPECT_EQ(word(entry + 16), tables[i].checksum);
    const ByteSpan stored(woff.data() + word(entry + 4), word(entry + 8));
    Bytes original(stored.begin(), stored.end());
    // A table that compression would not shorten is stored as it is, so equal lengths mean there
    // is nothing to inflate.
    if (stored.size() < tables[i].length) {
      ASSERT_EQ(Inflate(stored, original), 0u);
    }
    EXPECT_EQ(original, Bytes(tables[i].data, tables[i].data + tables[i].length));
    // Tables are padded to four bytes in the plain font: one of 33 bytes counts as 36.
    sfnt_size += (tables[i].length + 3) & ~3u;
  }
  EXPECT_EQ(word(16), sfnt_size);
}

TEST(WebFontTest, RefusesWhatCannotBeAFont) {
  EXPECT_TRUE(FkWriteWebFont({}, {}, {}).empty());
  // The glyph count is a 16-bit field, so 65536 glyphs are one too many.
  EXPECT_TRUE(FkWriteWebFont({}, std::vector<FkWebGlyph>(0x10000), {}).empty());
  FkWebFontInfo tiny;
  // OpenType allows 16 to 16384 units per em.
  tiny.units_per_em = 8;
  EXPECT_TRUE(FkWriteWebFont(tiny, Glyphs(), {}).empty());
  EXPECT_TRUE(WrapWoff(Bytes{1, 2, 3}).empty());
  Bytes lying(12, 0);
  // The table count is the big-endian pair at bytes 4 and 5.
  lying[5] = 3;  // three tables, no directory
  EXPECT_TRUE(WrapWoff(lying).empty());
}

}  // namespace
}  // namespace zolf
