// How the glyph names of a simple font become the letters of words in byte output.
#include "glyphs/glyph_names.h"
#include "words/fixtures.h"

namespace zolf::test {
namespace {

using GlyphNameTest = WordsTest;

// A host's own ligature names count only up to five letters; a longer one is read as any other
// name, so "Asmall" stands for "A".
TEST_F(GlyphNameTest, OnlyShortNamesOfTheCallersListAreLigatures) {
  Show("(x\\005 \\006)Tj");
  const char* const ligatures[] = {"Asmall", "zz", nullptr};
  for (const int16_t version : {1, 3}) {
    const WordFinderPtr finder(
        PDDocCreateWordFinder(doc_, nullptr, nullptr, ligatures, version, 0, nullptr));
    const HeldWords words(finder.get(), 0);
    ASSERT_EQ(words.count(), 2) << version;
    EXPECT_EQ(words[0].Text(), "xA") << version;
    EXPECT_EQ(words[1].Text(), "zz") << version;
  }
}

// Where the finder's encoding lacks a glyph, a look-alike of its group stands in.
TEST_F(GlyphNameTest, ALookAlikeStandsInForAGlyphTheEncodingLacks) {
  Show("(\\222)Tj");
  GlyphNames names = EncodingGlyphNames(NamedEncoding::kWinAnsi);
  names[0x92] = nullptr;  // quoteright; quotesingle is at 0x27
  const WordFinderPtr finder(
      PDDocCreateWordFinder(doc_, nullptr, names.data(), nullptr, 3, 0, nullptr));
  EXPECT_EQ(HeldWords(finder.get(), 0)[0].Text(), "'");
}

// A name without its suffix is looked up by its first 29 characters.
TEST_F(GlyphNameTest, ANameWithoutItsSuffixIsCutToTwentyNineCharacters) {
  Show("(\\007)Tj");
  GlyphNames names = EncodingGlyphNames(NamedEncoding::kWinAnsi);
  names[0x41] = "a.bcdefghijklmnopqrstuvwxyzab";  // the first 29 of the name
  const WordFinderPtr finder(
      PDDocCreateWordFinder(doc_, nullptr, names.data(), nullptr, 3, 0, nullptr));
  const HeldWords words(finder.get(), 0);
  ASSERT_EQ(words.count(), 1);
  EXPECT_EQ(words[0].Text(), "A");
}

}  // namespace
}  // namespace zolf::test
