/*
 * Checks the programs that the font writer makes of installed fonts: subsets, single faces taken
 * out of a collection, and bare CFF tables. Each test finds a font by its PostScript name, has the
 * writer turn it into bytes, and opens those bytes again as a face to compare ids, names, outlines
 * and cmaps with the original. For the symbol cmap, a font is first put together with HarfBuzz and
 * written to a temporary file. Sources that cannot be read must give no result.
 */
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "glyphs/face.h"
#include "glyphs/family_list.h"
#include "glyphs/font_writer.h"
#include "glyphs/installed_fonts.h"

// These need fonts-dejavu-core, fonts-urw-base35 and fonts-noto-cjk.
namespace zolf::test {
namespace {

// Gives the entry in the list of installed fonts. The same PostScript name can belong to a Type 1
// file and an OpenType file, so files that are not sfnt are passed over. A missing font is
// recorded as a failure, but the caller goes on with an empty entry.
const FontFile& Installed(std::string_view postscript) {
  for (const FontFile& file : InstalledFonts()) {
    if (file.names.postscript == postscript && IsSfntFile(file)) return file;
  }
  ADD_FAILURE() << postscript << " is not installed";
  // Static, because the function returns a reference that must outlive the call.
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
  // Without this check a missing ligature would be .notdef, and the tests on its outline would say
  // nothing about the closure.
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
  // Glyphs that were not listed read as empty outlines; asking for them is no error.
  EXPECT_TRUE(face->LoadOutline(z).empty());
  EXPECT_TRUE(face->LoadOutline(fi).empty());
  EXPECT_EQ(face->GlyphOfCode(CharMap::kUnicode, 'A'), a);
  EXPECT_EQ(face->Advance(a), original->Advance(a));
  // The Mac Roman subtable that simple fonts are read through stays, for the kept glyphs.
  ASSERT_TRUE(original->HasCharMap(CharMap::kMacRoman));
  ASSERT_TRUE(face->HasCharMap(CharMap::kMacRoman));
  EXPECT_EQ(face->GlyphOfCode(CharMap::kMacRoman, 'A'),
            original->GlyphOfCode(CharMap::kMacRoman, 'A'));
  // Z was not kept, so its code must lead to .notdef and not to the id of a glyph that is now
  // blank.
  EXPECT_EQ(face->GlyphOfCode(CharMap::kMacRoman, 'Z'), kNotdefGlyph);

  // With the layout tables, their closure comes too.
  const std::optional<Bytes> laid_out = WriteSubset(SourceOf(file), kept, {.keep_layout = true});
  ASSERT_TRUE(laid_out);
  EXPECT_FALSE(FaceOf(*laid_out)->LoadOutline(fi).empty());
}

TEST(FontWriter, WholeFaceComesOutOfItsCollection) {
  const FontFile& file = Installed("NotoSansCJKkr-Regular");
  // An index above 0 shows that the font lies in a collection and is not its first face. A writer
  // that ignored the index would give another face, which the name below would reveal.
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
  // The table is opened without any sfnt wrapper around it, and still finds its glyphs by name.
  const Ref<Face> face = FaceOf(*cff);
  ASSERT_TRUE(face);
  EXPECT_NE(face->GlyphOfName("A"), kNotdefGlyph);
  // DejaVuSans has TrueType outlines, so it has no CFF table to give.
  EXPECT_FALSE(ReadCFFTable(SourceOf(Installed("DejaVuSans"))));
}

TEST(FontWriter, UnreadableSourcesGiveNothing) {
  // Three ways to fail: no path at all, a path where no file is, and a file that is not a font.
  const FontSource sources[] = {{nullptr, 0}, {"/nonexistent/font.ttf", 0}, {"/etc/hostname", 0}};
  const GlyphID glyphs[] = {1};
  for (const FontSource& source : sources) {
    EXPECT_FALSE(WriteSubset(source, glyphs));
    EXPECT_FALSE(WriteWholeSfnt(source));
    EXPECT_FALSE(ReadCFFTable(source));
  }
  const FontFile& file = Installed("DejaVuSans");
  // The file can be read here, but it has no face with index 5.
  EXPECT_FALSE(WriteWholeSfnt({file.path.c_str(), 5}));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// Appends the low 16 bits with the high byte first, as sfnt tables store their numbers.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// DejaVuSans with its cmap replaced by one (3, 0) subtable: 0xF041 and 0xF042 for "A" and "B".
std::string WriteSymbolFont(GlyphID a) {
  std::vector<uint8_t> cmap;
  for (const uint32_t value : {0u, 1u, 3u, 0u, 0u, 12u}) Put16(cmap, value);
  // The difference a - 0xF041 is cut to 16 bits because a lookup adds it to the code modulo 65536.
  // Were a 36, it would be 0x0FE3, and 0xF041 + 0x0FE3 = 0x10024 wraps round to 36. The one
  // difference serves both codes, so B must have the id a + 1.
  for (const uint32_t value : {4u, 32u, 0u, 4u, 4u, 1u, 0u, 0xF042u, 0xFFFFu, 0u, 0xF041u, 0xFFFFu,
                               (a - 0xF041u) & 0xFFFFu, 1u, 0u, 0u}) {
    Put16(cmap, value);
  }
  hb_blob_t* file = hb_blob_create_from_file(Installed("DejaVuSans").path.c_str());
  hb_face_t* original = hb_face_create(file, 0);
  hb_face_t* builder = hb_face_builder_create();
  hb_tag_t tags[64];
  // Goes in as the room in the array and comes back as the number of tags written to it.
  unsigned int count = 64;
  hb_face_get_table_tags(original, 0, &count, tags);
  for (unsigned int i = 0; i < count; ++i) {
    // Either branch gives a reference that this loop owns. The cmap is duplicated, so the blob
    // does not depend on the vector's memory.
    hb_blob_t* table = tags[i] == HB_TAG('c', 'm', 'a', 'p')
                           ? hb_blob_create(reinterpret_cast<const char*>(cmap.data()),
                                            static_cast<unsigned>(cmap.size()),
                                            HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr)
                           : hb_face_reference_table(original, tags[i]);
    hb_face_builder_add_table(builder, tags[i], table);
    // The builder keeps a reference of its own, so this one is released at once.
    hb_blob_destroy(table);
  }
  hb_blob_t* written = hb_face_reference_blob(builder);
  unsigned int length = 0;
  // The pointer leads into the blob, which therefore is destroyed only after the bytes are written
  // out.
  const char* data = hb_blob_get_data(written, &length);
  const std::string path = ::testing::TempDir() + "symbol_font.ttf";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(data, 1, length, out);
  std::fclose(out);
  hb_blob_destroy(written);
  hb_face_destroy(builder);
  hb_face_destroy(original);
  hb_blob_destroy(file);
  return path;
}

// The symbol subtable, which the subsetter leaves out, is written anew for the kept glyphs.
TEST(FontWriter, SubsetKeepsTheSymbolCmap) {
  const FontFile& file = Installed("DejaVuSans");
  const Ref<Face> original = Face::FromFile(file.path.c_str(), file.index);
  ASSERT_TRUE(original);
  const GlyphID a = original->GlyphOfCode(CharMap::kUnicode, 'A');
  // The symbol font relies on B following A directly.
  ASSERT_EQ(original->GlyphOfCode(CharMap::kUnicode, 'B'), a + 1);
  const std::string path = WriteSymbolFont(a);
  const Ref<Face> symbol = Face::FromFile(path.c_str(), 0);
  ASSERT_TRUE(symbol);
  // Makes sure that the built font is read as intended before the subset made from it is judged.
  ASSERT_EQ(symbol->GlyphOfCode(CharMap::kSymbol, 0xF042), a + 1);

  const GlyphID kept[] = {a};
  const std::optional<Bytes> subset = WriteSubset({path.c_str(), 0}, kept);
  // The subset is already in memory, so the file can go before a failed assertion could leave the
  // test early.
  std::remove(path.c_str());
  ASSERT_TRUE(subset);
  const Ref<Face> face = FaceOf(*subset);
  ASSERT_TRUE(face);
  ASSERT_TRUE(face->HasCharMap(CharMap::kSymbol));
  EXPECT_EQ(face->GlyphOfCode(CharMap::kSymbol, 0xF041), a);
  EXPECT_EQ(face->GlyphOfCode(CharMap::kSymbol, 0xF042), kNotdefGlyph);
  EXPECT_FALSE(face->LoadOutline(a).empty());
}

}  // namespace
}  // namespace zolf::test
