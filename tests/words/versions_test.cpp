#include <regex>

#include "words/fixtures.h"
#include "zolf/page_edit.h"

namespace zolf::test {
namespace {

class Versions : public WordsTest {
 protected:
  // In the order in which they were made.
  static std::string WordsOf(PDWordFinder finder) {
    std::string text;
    const HeldWords words(finder, 0, HeldWords::kAll);
    for (_t_PDWord& word : words->words) text += TextOf(&word) + "/";
    return text;
  }
  // What was shown, and its words by the finders of versions 1 and 2 and by that of version 3.
  struct EarlyAndLate {
    const char *content, *early, *late;
  };
  void ExpectWords(const EarlyAndLate& expected) {
    for (const int16_t version : {1, 2}) {
      EXPECT_EQ(WordsOf(PDDocGetWordFinder(doc_, version)), expected.early)
          << expected.content << " " << version;
    }
    EXPECT_EQ(WordsOf(PDDocGetWordFinder(doc_, 3)), expected.late) << expected.content;
  }
};

// Versions 1 and 2 spell a simple font's codes through their encoding, and so keep the micro sign
// and its byte types; a name that the glyph list lacks leaves the code as it is.
TEST_F(Versions, EarlyVersionsMapCodesThroughTheirEncoding) {
  Show("(\\002 \\003 \\265 \\001 x, \\004\\005 \\006)Tj");
  EXPECT_EQ(WordsOf(PDDocGetWordFinder(doc_, 3)), "α/Ж/μ/fi/x,/flA/");
  EXPECT_EQ(WordsOf(PDDocGetWordFinder(doc_, 1)), "α/Ж/µ/fi/x,/flA/\x06/");
  const HeldWords early(PDDocGetWordFinder(doc_, 2), 0);
  EXPECT_TRUE(early[6].Has(kPDWordHasUnmapped));
  EXPECT_EQ(PDWordGetCharDelta(&early[3]), -1);
  EXPECT_EQ(PDWordGetCharDelta(&early[5]), 0);

  // The host encoding types its bytes by their places in it.
  const HeldWords host(PDDocGetWordFinderHost(doc_, 1), 0);
  ASSERT_EQ(host.count(), 7);
  EXPECT_EQ(host[0].Text(), "\x02");
  EXPECT_EQ(host[2].Text(), "\xB5");
  uint16_t types[2];
  PDWordGetCharacterTypes(&host[4], types, 2);
  EXPECT_EQ(types[0], kPDCharLetter);
  EXPECT_EQ(types[1], 0xA210);
  PDWordGetCharacterTypes(&host[3], types, 2);
  EXPECT_EQ(types[0], kPDCharLigature);
}

// Where the font says nothing, versions 1 and 2 take the names of the embedded program's own
// encoding, and the names of the codes that a /ToUnicode map leaves out.
TEST_F(Versions, EarlyVersionsFallBackOnTheFontsNames) {
  const std::string program = ReadFile("/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1");
  const size_t clear = program.find("eexec") + 6, trailer = program.rfind("0000000000");
  ASSERT_LT(clear, trailer);
  const std::string widths = "/FirstChar 97/LastChar 103/Widths[500 500 500 500 500 500 500]";
  Show("/S 10 Tf (abg)Tj /U 10 Tf ( bi)Tj",
       {.fonts = "/S 8 0 R",
        .objects = {"<</Type/Font/Subtype/Type1/BaseFont/StandardSymbolsPS" + widths +
                        "/FontDescriptor<</Type/FontDescriptor/FontName/StandardSymbolsPS/Flags 4"
                        "/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 900/Descent -200"
                        "/CapHeight 700/StemV 80/FontFile 9 0 R>>>>",
                    StreamObject("/Length1 " + std::to_string(clear) + "/Length2 " +
                                     std::to_string(trailer - clear) + "/Length3 " +
                                     std::to_string(program.size() - trailer),
                                 program)}});
  for (const int16_t version : {1, 3}) {
    const HeldWords words(PDDocGetWordFinder(doc_, version), 0);
    ASSERT_EQ(words.count(), 2) << version;
    EXPECT_EQ(TextOf(&words[0]), "αβγ") << version;
    EXPECT_EQ(TextOf(&words[1]), "bi") << version;
    EXPECT_FALSE(words[1].Has(kPDWordHasUnmapped)) << version;
  }
}

TEST_F(Versions, EarlyVersionsKeepLettersCloserThanTheLinesGaps) {
  Show("(a)Tj 15 0 Td (b)Tj 15 0 Td (c)Tj 7 0 Td (d)Tj 10 0 Td (e)Tj");
  EXPECT_EQ(WordsOf(PDDocGetWordFinder(doc_, 1)), "a/b/cd/e/");
}

// Versions 1 and 2 measure a run with all of its spacing, so that a wide one still reaches the
// next run, and keep the sign of a run's step along x, with which a run that runs to the left
// never goes on into the next one.
TEST_F(Versions, EarlyVersionsMeasureRunsAsShown) {
  const EarlyAndLate kCases[] = {
      {"60 Tc (ab)Tj (cd)Tj", "a/bc/d/", "a/b/c/d/"},
      {"-1 0 0 -1 300 600 Tm (ab)Tj (cd)Tj", "ab/cd/", "abcd/"},
      {"1 0 0 1 300 600 Tm (ab)Tj (cd)Tj", "abcd/", "abcd/"},
  };
  for (const EarlyAndLate& expected : kCases) {
    Show(expected.content);
    ExpectWords(expected);
  }
}

TEST_F(Versions, EarlyVersionsEndWordsWhereTheFontChanges) {
  const EarlyAndLate kCases[] = {
      {"(ab)Tj /U 10 Tf (qi)Tj", "abqui/", "abqui/"},
      {"/U 10 Tf (qi)Tj /F 10 Tf (ab)Tj", "qui/ab/", "quiab/"},
      {"/U 10 Tf (qi)Tj /C 10 Tf <0078>Tj", "qui/x/", "quix/"},
      {"/C 10 Tf <0061>Tj <0062>Tj", "ab/", "ab/"},
  };
  for (const EarlyAndLate& expected : kCases) {
    Show(expected.content, CidFont("Identity-H"));
    ExpectWords(expected);
  }
}

// A code that no map turns into text stands for itself: its bytes, whatever their number, and in
// Unicode the 16-bit units that they make, so that no two codes read alike.
TEST_F(Versions, UnmappedCodesKeepTheirOwnUnits) {
  const std::string cmap =
      "/CIDInit/ProcSet findresource begin 12 dict begin begincmap/CMapName/Lengths def "
      "4 begincodespacerange <00> <40> <4100> <41FF> <420000> <42FFFF> <43000000> <43FFFFFF> "
      "endcodespacerange 4 begincidrange <00> <40> 1 <4100> <41FF> 100 <420000> <4200FF> 400 "
      "<43000000> <430000FF> 700 endcidrange endcmap CMapName currentdict/CMap defineresource pop "
      "end end";
  Show("/L 10 Tf <30>Tj 50 0 Td <4142>Tj 50 0 Td <420043>Tj 50 0 Td <43000045>Tj",
       {.fonts = "/L 8 0 R",
        .objects = {Type0Font("Song", "CIDFontType2", " 9 0 R", "Identity", 0, 1000),
                    StreamObject("/Type/CMap", cmap)}});
  const std::string units[] = {std::string("\0\x30", 2), "\x41\x42", std::string("\0\x42\0\x43", 4),
                               std::string("\x43\0\0\x45", 4)};
  const std::string bytes[] = {"\x30", "\x41\x42", std::string("\x42\0\x43", 3),
                               std::string("\x43\0\0\x45", 4)};
  for (const int16_t version : {1, 2, 3, 4}) {
    const HeldWords unicode(PDDocGetWordFinder(doc_, version), 0);
    const HeldWords host(PDDocGetWordFinderHost(doc_, version), 0);
    ASSERT_EQ(unicode.count(), 4) << version;
    ASSERT_EQ(host.count(), 4) << version;
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(std::string_view(unicode[i].Text()), units[i]) << version << " " << i;
      EXPECT_EQ(std::string_view(host[i].Text()), bytes[i]) << version << " " << i;
      EXPECT_TRUE(unicode[i].Has(kPDWordHasUnmapped)) << version << " " << i;
    }
  }
}

// Where nothing maps a two-byte code, its unit is still classed as the character that it reads as.
TEST_F(Versions, AnUnmappedCodeOfOneUnitIsClassedByIt) {
  Show("/L 10 Tf <00410042>Tj",
       {.fonts = "/L 8 0 R",
        .objects = {Type0Font("Song", "CIDFontType2", "/Identity-H", "Identity", 0, 500)}});
  for (const int16_t version : {3, 4}) {
    const HeldWords words(PDDocGetWordFinder(doc_, version), 0);
    ASSERT_EQ(words.count(), 1) << version;
    EXPECT_EQ(TextOf(&words[0]), "AB") << version;
    uint16_t types[4] = {};
    PDWordGetCharacterTypes(&words[0], types, 4);
    EXPECT_TRUE(types[0] & kPDCharLetter) << version << " " << types[0];
  }
}

TEST_F(Versions, RevisionsOfVersion2DifferOnCarriageReturns) {
  Show("(ab\\rcd)Tj");
  for (const auto& [version, revision, count] : {std::tuple{1, 0, 2}, {2, 1, 2}, {2, 2, 1}}) {
    const WordFinderPtr finder(PDDocCreateWordFinderUCS(doc_, 3, 0, nullptr));
    PDWordFinderSetAlgVersions(finder.get(), static_cast<int16_t>(version),
                               static_cast<uint16_t>(revision));
    EXPECT_EQ(HeldWords(finder.get(), 0).count(), count) << version << "." << revision;
  }
}

TEST_F(Versions, EveryVersionReadsTheSamplePage) {
  // The words as a referee reads them, one space apart.
  const auto words_of = [](const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex("\\s+"), " "),
                              std::regex("^ | $"), "");
  };
  const std::string expected = words_of(RunCommand("pdftotext " ZOLF_SAMPLE_PDF " -").output);
  ASSERT_FALSE(expected.empty());
  doc_ = OpenPath(ZOLF_SAMPLE_PDF);
  for (int16_t version = 1; version <= 4; ++version) {
    std::string text;
    const HeldWords words(PDDocGetWordFinder(doc_, version), 0);
    for (const PDWord word : words->reading_order) {
      text += TextOf(word) + (word->Has(kPDWordEndsLine | kPDWordBeforeSpace) ? " " : "");
    }
    EXPECT_EQ(words_of(text), expected) << version;
  }
}

}  // namespace
}  // namespace zolf::test
