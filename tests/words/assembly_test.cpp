#include <regex>

#include "document/info.h"
#include "values/text/text_ptr.h"
#include "words/assembly/line_order.h"
#include "words/fixtures.h"
#include "words/supplied_text.h"
#include "words/text_run_hook.h"

namespace zolf::test {
namespace {

using Assembly = WordsTest;

struct Case {
  const char* content;
  const char* words;
};

TEST_F(Assembly, CutsWords) {
  const Case kCases[] = {
      {"( one  two )Tj", "one two\n"},
      {"(a,b 3.14 it's (x) so... on)Tj", "a,|b 3.14 it's (|x) so... on\n"},
      {"[(ke)40(rn)-300(gap)]TJ", "kern gap\n"},
      {"3 Tc (ab)Tj", "a b\n"},
      {"(x)Tj 6 Ts /F 6 Tf (2)Tj", "x|2\n"},
      {"(hy-)Tj (phen next)'", "hyphen\nnext\n"},
      {"(non-)Tj (Latin)'", "non-\nLatin\n"},
      {"(bold)Tj 0.2 0 Td (bold)Tj", "bold\n"},
      // A copy set off by less than an eighth of its glyph's advance, to make the text bolder, is
      // still a copy. One set off further is text of its own, read whole and not letter by letter
      // between its twin's letters, and then a word that repeats another in about the same place
      // goes; letters close up by a tight spacing are not copies.
      {"(Bold it)Tj 0.6 0 Td (Bold it)Tj", "Bold it\n"},
      {"(Bold it)Tj 0.9 0 Td (Bold it)Tj", "Bold it\n"},
      // Each copy of a bolder run read three or four times is a copy of the one before.
      {"(Bold)Tj 0.5 0 Td (Bold)Tj 0.5 0 Td (Bold)Tj", "Bold\n"},
      {"(Some Bold text)Tj 0.6 0 Td (Some Bold text)Tj 0.6 0 Td (Some Bold text)Tj",
       "Some Bold text\n"},
      {"(quick)Tj 1 0 Td (quick)Tj -0.5 0 Td (quick)Tj 1 0.3 Td (quick)Tj", "quick\n"},
      // Another code for the same letter, as wide, is another glyph and no copy. A text of such
      // glyphs over another is read whole, not letter by letter, and so repeats a word in place.
      {"(A)Tj 0 0 Td (\\005xy)Tj", "AAxy\n"},
      {"(AAb)Tj 0 0 Td (\\005\\005b)Tj", "AAb\n"},
      {"(twice)Tj 0 0.6 Td (twice)Tj", "twice\n"},
      {"(twice)Tj 0 1.5 Td (twice)Tj", "twice twice\n"},
      {"(twice)Tj .7 .7 Td (twice)Tj", "twice\n"},
      {"-3 Tc (all)Tj", "all\n"},
      {"(echo)Tj 2 0 Td (echo)Tj", "echo echo\n"},
      {"(one)Tj (two)' 0 12 Td (one)Tj", "one\ntwo\n"},
      {"(ab)Tj 0 0 Td (__)Tj", "ab\n"},
      // Low lines set across the letters they underline are a word of their own.
      {"(Hello)Tj 0 0 Td 130 Tz (_____)Tj", "Hello _____\n"},
      {"(A)Tj 0 0 Td (_)Tj (x)'", "A\nx\n"},
      {"20 0 Td (last)Tj -20 0 Td (the)Tj", "the last\n"},
      {"(small)Tj 0 0 Td /F 6 Tf (big)Tj", "big small\n"},
      {"(F)Tj (i)Tj (r)Tj (s)Tj (t)Tj 0 -3 Td (a)Tj (m)Tj (o)Tj (n)Tj (g)Tj", "First among\n"},
      {"(in)Tj 900 0 Td (outside)Tj", "in "},
      {"(\\001x \\002\\003 \\004 \\005 \\265)Tj", "fix αЖ fl A μ\n"},
      {"/U 10 Tf (qit ~~ ^)Tj", "quit 中|中 𝐀\n"},
      {"(a)Tj /Span<</ActualText(XY)>>BDC (b)Tj /P BMC (c)Tj EMC (d)Tj EMC (e)Tj", "aXYe\n"},
      {"/Pattern cs /Missing scn (painted)Tj", "painted\n"},
      {"0 1 -1 0 300 300 Tm (up it)Tj (goes)'", "up it\ngoes\n"},
      {".8 .6 -.6 .8 300 300 Tm [(at a)10(n)-400(angle)]TJ", "at an angle\n"},
  };
  for (const auto& [content, words] : kCases) {
    Show(content);
    EXPECT_EQ(Read(), words) << content;
  }
}

// Finders of the first versions know the typesetters that show the parts of a word apart from the
// Creator entry, read as they read it: its first 256 bytes, up to a zero byte. Later versions do
// not ask. The parts of such a typesetter are joined again once the words are in order, but only
// at the end of a line of running text, which a line with a wide gap in it is not.
TEST_F(Assembly, EarlyVersionsKnowTypesettersByTheirCreator) {
  const struct {
    std::string creator;
    bool splits;
  } cases[] = {
      {"groff version 1.22.4", true},          {"", false},
      {std::string("by\0troff", 9), false},    {std::string(252, 'x') + "troff", false},
      {std::string(251, 'x') + "troff", true},
  };
  for (const auto& c : cases) {
    Show("(cell)Tj 200 0 Td (an hy-)Tj (phen next)'");
    // As a file holds it, with no metadata beside it.
    PDDocGetOrMakeInfo(doc_).PutString("Creator", c.creator);
    EXPECT_EQ(Read(2), c.splits ? "cell an hy\nphen next\n" : "cell an hyphen\nnext\n")
        << c.creator;
    EXPECT_EQ(Read(3), "cell an hyphen\nnext\n") << c.creator;
  }
}

// Whichever way they are found, the parts of a word hyphenated at a line end make one word with a
// rectangle on each line, and the hyphen is soft.
TEST_F(Assembly, EarlyVersionsJoinAWordHyphenatedAtALineEnd) {
  for (const char* creator : {"", "groff version 1.22.4"}) {
    for (const int16_t version : {1, 2}) {
      Show("(an exam-)Tj (ple next)'");
      PDDocGetOrMakeInfo(doc_).PutString("Creator", creator);
      const HeldWords words(PDDocGetWordFinderHost(doc_, version), 0);
      ASSERT_EQ(words.count(), 3) << creator << version;
      const _t_PDWord& word = *words->reading_order[1];
      EXPECT_EQ(word.Text(0), "exam-ple") << creator << version;
      EXPECT_EQ(word.records[4].type & kPDCharSoftHyphen, kPDCharSoftHyphen) << creator << version;
      EXPECT_EQ(word.QuadCount(), 2) << creator << version;
      EXPECT_TRUE(word.Has(kPDWordEndsLine)) << creator << version;
    }
  }
}

// Word spacing moves what follows code 32 even where that code draws a letter, and the padding of
// a table cell that runs under the next cell's text is no gap in that text.
TEST_F(Assembly, CutsWordsAtTheGapsThatTheContentMakes) {
  std::string widths;
  for (int code = 32; code <= 90; ++code) widths += "500 ";
  const Extras letter_at_32 = {
      .fonts = "/S 8 0 R",
      .objects = {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 90"
                  "/Encoding<</Differences[32/A]>>/Widths[" +
                  widths + "]>>"}};
  const Case kCases[] = {
      {"/S 10 Tf 30 Tw (A AA)Tj", "AA AA\n"},
      {"[(0)-4(7)-4(/1)-4(3)( )( )( )( )]TJ 30 0 Td [(0)-4(7)-4(/2)]TJ", "07/|13 07/|2\n"},
  };
  for (const auto& [content, words] : kCases) {
    Show(content, letter_at_32);
    EXPECT_EQ(Read(), words) << content;
  }
}

TEST_F(Assembly, GivesRightToLeftTextInLogicalOrder) {
  const Case kCases[] = {
      {"(ED CBA)Tj", "אבג דה"},           {"(ED 123 CBA)Tj", "אבג 123 דה"},
      {"(ZY 1.5 VU)Tj", "اب 1.5 ثج"},     {"(E \\(DC\\) BA)Tj", "אב (גד) ה"},
      {"(say CBA now)Tj", "say אבג now"},
  };
  for (const auto& [content, words] : kCases) {
    Show(std::string("/U 10 Tf ") + content);
    EXPECT_EQ(std::regex_replace(Read(), std::regex("[|\n]"), ""), words) << content;
  }
}

TEST_F(Assembly, ReadsVerticalWritingInColumnsFromTheRight) {
  Show("/C 10 Tf <4E2D 6587 0020 5B57> Tj 20 0 Td <0041 0042> Tj", CidFont("Identity-V"));
  EXPECT_EQ(Read(), "AB\n中|文 字\n");
  const HeldWords words(PDDocGetWordFinder(doc_, 3), 0);
  ASSERT_EQ(words.count(), 4);
  for (const auto& [index, top, bottom] : {std::tuple{0, 700, 690}, {2, 670, 660}, {3, 700, 680}}) {
    const _t_PDWord& word = words[index];
    EXPECT_TRUE(word.IsVertical() && word.Has3(kPDWordVerticalMode));
    EXPECT_EQ(word.box.top, top);
    EXPECT_EQ(word.box.bottom, bottom);
    EXPECT_EQ(word.box.left, index == 3 ? 115 : 95);
  }
}

// Indices set one above the other after a letter are read down their column, in the letter's
// word: each glyph's quad lies on that glyph, along its own direction, and not along the letter's.
TEST_F(Assembly, PlacesEachGlyphOfAWordThatTurnsToAColumn) {
  Show("(x)Tj /F 6 Tf 5 3.6 Td (2)Tj /F 8 Tf -0.4 -6.4 Td (w)Tj");
  const HeldWords words(PDDocGetWordFinder(doc_, 3), 0);
  ASSERT_EQ(words.count(), 1);
  _t_PDWord& word = words[0];
  EXPECT_EQ(TextOf(&word), "x2w");
  for (size_t r = 0; r < word.records.size(); ++r) {
    words::Quad quad;
    if (!word.CharQuad(r, quad)) continue;
    const words::Box box = quad.Bounds();
    EXPECT_TRUE(box.left >= 100 && box.right <= 109 && box.bottom >= 690 && box.top <= 715)
        << r << ": " << box.left << " " << box.bottom << " " << box.right << " " << box.top;
  }
}

TEST_F(Assembly, KeepsMarksWithTheirLettersAndMendsThai) {
  // U+0301, U+05B8 and the Thai marks take no width.
  const Extras marks = CidFont("Identity-H", "769[0] 1464[0] 3633[0] 3636[0] 3656[0] 3661[0]");
  const Case kCases[] = {
      {"<0065 0301 0020 05D0 05B8 05D1>", "e\u0301 בא\u05B8\n"},
      {"<05D1 05D0 05B8>", "א\u05B8ב\n"},
      // Thai letters start words; a tone mark goes after the vowel above, and nikhahit with
      // sara aa is sara am.
      {"<0E2A 0E27 0E31 0E2A 0E14 0E35 0020 0E01 0E48 0E31 0E19 0E4D 0E32>", "ส|วั|ส|ดี กั่|นำ\n"},
      // A space before a vowel is dropped, and a private-use variant becomes its character.
      {"<0E01 0020 0E31 0E01 F70A>", "กั|ก่\n"},
      // ... and so does one before a Thai letter.
      {"<F70A 0E01>", "\u0E48|ก\n"},
      {"<0041 F70A>", "A|\uF70A\n"},
  };
  for (const auto& [content, words] : kCases) {
    Show(std::string("/C 10 Tf ") + content + " Tj", marks);
    EXPECT_EQ(Read(), words) << content;
  }
}

// From version 3 a run whose glyphs do not advance is an eighth of its height long, and a glyph
// that does not advance covers its share of its run; versions 1 and 2 keep them as narrow as they
// are drawn.
TEST_F(Assembly, GlyphsWithoutWidthCoverTheirShareOfTheRun) {
  const Extras zero_width = CidFont("Identity-H", "90[0] 769[0]");
  const struct {
    const char* content;
    int16_t version;
    float left, right;  // of the word
  } kCases[] = {
      {"<005A>", 3, 100, 102.5f}, {"<005A>", 4, 100, 102.5f},   {"<005A>", 2, 100, 100},
      {"<005A>", 1, 100, 100},    {"<0065 0301>", 3, 100, 115},
  };
  for (const auto& c : kCases) {
    Show(std::string("/C 10 Tf ") + c.content + " Tj", zero_width);
    const HeldWords words(PDDocGetWordFinder(doc_, c.version), 0);
    ASSERT_EQ(words.count(), 1) << c.content << " " << c.version;
    const _t_PDWord& word = words[0];
    EXPECT_NEAR(word.box.left, c.left, 1e-3) << c.content << " " << c.version;
    EXPECT_NEAR(word.box.right, c.right, 1e-3) << c.content << " " << c.version;
    words::Quad last;
    word.CharQuad(word.records.size() - 1, last);
    EXPECT_NEAR(last.Bounds().right, c.right, 1e-3) << c.content << " " << c.version;
  }
}

TEST_F(Assembly, ReadsColumnsUnderTheirHeading) {
  Show("(a1)Tj (a2)' 200 12 Td (b1)Tj (b2)' -200 60 Td (" + std::string(50, 'h') + ")Tj");
  EXPECT_EQ(Read(), std::string(50, 'h') + "\na1\na2\nb1\nb2\n");
  EXPECT_EQ(Read(2), std::string(50, 'h') + "\na1\nb1\na2\nb2\n");
}

TEST_F(Assembly, EarlyVersionsCutLineByLine) {
  Show("(  pi 3.14, a,b \\001n hy-)Tj (phen end)'");
  for (const int16_t version : {1, 2}) {
    std::string text;
    const HeldWords words(PDDocGetWordFinder(doc_, version), 0);
    for (_t_PDWord& word : words->words) text += TextOf(&word) + "/";
    EXPECT_EQ(text, "pi/3.14,/a,/b/fin/hyphen/end/");
    EXPECT_EQ(PDWordGetCharOffset(&words[0]), 2);
    EXPECT_EQ(PDWordGetCharDelta(&words[4]), -1);
  }
}

TEST_F(Assembly, CutsLongWordsOfTheLongestRuns) {
  Show("/F 0.05 Tf (" + std::string(10000, 'a') + ")Tj");
  const HeldWords words(PDDocGetWordFinder(doc_, 3), 0);
  ASSERT_EQ(words.count(), 10000 / 127 + 1);
  EXPECT_EQ(PDWordGetLength(&words[0]), 254);
  EXPECT_EQ(PDWordGetCharOffset(&words[1]), 127);
}

TEST_F(Assembly, PlacesWordsWhereARefereeDoes) {
  for (const char* state : {"", "0.5 Tc", "7 Tw", "60 Tz", "0.4 Tc 3 Tw 150 Tz",
                            "0 1 -1 0 300 300 Tm", "-1 0 0 -1 300 300 Tm"}) {
    Show(std::string(state) + " [(one tw)30(o)-700(three four)]TJ");
    const std::string boxes = RunCommand("pdftotext -bbox " + SaveCopy(doc_) + " -").output;
    const HeldWords words(PDDocGetWordFinder(doc_, 3), 0);
    ASSERT_EQ(words.count(), 4) << state;
    for (_t_PDWord& word : words->words) {
      std::smatch edges;
      const std::regex line("xMin=\"(.*)\" yMin=\"(.*)\" xMax=\"(.*)\" yMax=\"(.*)\">" +
                            TextOf(&word));
      ASSERT_TRUE(std::regex_search(boxes, edges, line)) << state;
      const bool vertical = word.IsVertical();
      EXPECT_NEAR(vertical ? 792 - word.box.top : word.box.left, std::stod(edges[1 + vertical]),
                  0.01)
          << state;
      EXPECT_NEAR(vertical ? 792 - word.box.bottom : word.box.right, std::stod(edges[3 + vertical]),
                  0.01)
          << state;
      // The quadrilateral's baseline spans the same.
      KSFixedQuad quad;
      ASSERT_TRUE(PDWordGetNthQuad(&word, 0, &quad));
      const auto along = [&](KSFixedPoint point) {
        return vertical ? 792 - KSFixedToDouble(point.v) : KSFixedToDouble(point.h);
      };
      EXPECT_NEAR(std::min(along(quad.bl), along(quad.br)), std::stod(edges[1 + vertical]), 0.01)
          << state;
      EXPECT_NEAR(std::max(along(quad.bl), along(quad.br)), std::stod(edges[3 + vertical]), 0.01)
          << state;
    }
  }
}

// A replacement text stands over every run of its span on the line, as the runs it replaces.
TEST_F(Assembly, ReplacementTextCoversTheRunsItStandsFor) {
  Show("(AbCd)Tj");
  const HeldWords shown(PDDocGetWordFinder(doc_, 3), 0);
  ASSERT_EQ(shown.count(), 1);
  Show("/Span<</ActualText(XY)>>BDC (Ab)Tj (Cd)Tj EMC");
  const HeldWords replaced(PDDocGetWordFinder(doc_, 3), 0);
  ASSERT_EQ(replaced.count(), 1);
  EXPECT_EQ(TextOf(&replaced[0]), "XY");
  EXPECT_NEAR(replaced[0].box.left, shown[0].box.left, 0.01);
  EXPECT_NEAR(replaced[0].box.right, shown[0].box.right, 0.01);
}

TEST_F(Assembly, FollowsTheStructureOfTaggedPages) {
  const Extras tagged = TaggedPage(
      "8 0 R 9 0 R 9 0 R 10 0 R",
      {"<</S/Para/Pg 3 0 R/K[0 9 0 R]>>", "<</S/Span/P 8 0 R/Pg 3 0 R/K[1 2]/ActualText(said)>>",
       "<</S/Odd/P 10 0 R/Pg 3 0 R/K 3>>", StreamObject("/Subtype/Form/BBox[0 0 1 1]", "")},
      "/RoleMap<</Para/P>>", "/XObject<</X 11 0 R>>");
  Show(
      "/P<</MCID 0>>BDC [(wi)-500(de )]TJ (wrapped )' EMC ET /X Do BT 200 688 Td "
      "/S<</MCID 1>>BDC (x)Tj EMC /S<</MCID 2>>BDC (y)Tj EMC /S<</MCID 3>>BDC (next)Tj EMC",
      tagged);
  EXPECT_EQ(Read(kPDWordFinderDefaultVersion), "wide wrapped said\nnext|");
  EXPECT_EQ(HeldWords(PDDocGetWordFinder(doc_, 4), 0)[0].structure_type, KSAtomFromString("Para"));

  Show("/P<</MCID 7>>BDC [(no)-500(element)]TJ EMC", tagged);
  EXPECT_EQ(Read(4), "no element\n");
  // Nor is there one for a real, which would round to the Span's MCID.
  Show("/P<</MCID 0.6>>BDC [(no)-500(element)]TJ EMC", tagged);
  EXPECT_EQ(Read(4), "no element\n");
}

// A sequence that begins a block but shows nothing begins none: the text after it goes on with
// the block it belongs to, or, outside every sequence, by its geometry.
TEST_F(Assembly, LeavesTheBlockStartOfAnEmptySequenceInside) {
  const Extras tagged =
      TaggedPage("8 0 R 9 0 R 8 0 R", {"<</S/P/Pg 3 0 R/K[0 2]>>", "<</S/P/Pg 3 0 R/K 1>>"});
  Show("/P<</MCID 0>>BDC (ab)Tj EMC /P<</MCID 1>>BDC EMC /P<</MCID 2>>BDC (cd)Tj EMC", tagged);
  EXPECT_EQ(Read(4), "abcd|");
  Show("(ab)Tj /P<</MCID 1>>BDC EMC (cd)Tj", tagged);
  EXPECT_EQ(Read(4), "abcd\n");
}

// Each element's type is looked up through the document's RoleMap: a type that leads to a block
// type begins a block of its own, and an inline type or one that leads nowhere (an unknown name, a
// cycle) leaves the block to its parent, here none.
TEST_F(Assembly, ResolvesElementTypesThroughTheRoleMap) {
  struct RoleCase {
    const char* role_map;
    const char* first;
    const char* second;
    const char* words;
  };
  const RoleCase kCases[] = {
      {"", "P", "P", "one\ntwo|"},
      {"/RoleMap<</Heading/H1/Para/P>>", "Heading", "Para", "one\ntwo|"},
      {"/RoleMap<</A/B/B/P>>", "A", "B", "one\ntwo|"},
      {"/RoleMap<</A/B/B/A>>", "A", "B", "one two|"},
      {"/RoleMap<</P/Span>>", "P", "P", "one two|"},
      {"", "Article", "Section", "one\ntwo|"},
      {"/RoleMap<</Article/Span>>", "Article", "Article", "one two|"},
      {"", "Unknown", "Other", "one two|"},
  };
  for (const auto& [role_map, first, second, words] : kCases) {
    const Extras tagged = TaggedPage("8 0 R 9 0 R",
                                     {"<</S/" + std::string(first) + "/Pg 3 0 R/K 0>>",
                                      "<</S/" + std::string(second) + "/Pg 3 0 R/K 1>>"},
                                     role_map);
    Show("/P<</MCID 0>>BDC (one )Tj EMC /P<</MCID 1>>BDC (two)Tj EMC", tagged);
    EXPECT_EQ(Read(4), words) << role_map << " " << first << " " << second;
  }
}

// A finder reads the RoleMap once, on its first tagged page: edits made after that do not change
// the types of the pages that it reads later.
TEST_F(Assembly, KeepsTheRoleMapItFirstRead) {
  Show("/P<</MCID 0>>BDC (one )Tj EMC /P<</MCID 1>>BDC (two)Tj EMC",
       TaggedPage("8 0 R 9 0 R",
                  {"<</S/Para/Pg 3 0 R/K 0>>", "<</S/Para/Pg 3 0 R/K 1>>", "<</Para/P>>"},
                  "/RoleMap 10 0 R"));
  const PDWordFinder finder = PDDocGetWordFinder(doc_, 4);
  EXPECT_EQ(Read(finder), "one\ntwo|");
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosObj roles = CosDocGetObjByID(cos, 10);
  CosDictPutKeyString(roles, "Heading", CosNewNameFromString(cos, false, "H1"));
  CosDictPutKeyString(roles, "Para", CosNewNameFromString(cos, false, "Span"));
  for (const int32_t element : {8, 9}) {
    CosDictPutKeyString(CosDocGetObjByID(cos, element), "S",
                        CosNewNameFromString(cos, false, "Heading"));
  }
  // The page's words are then read anew.
  const PDPage page = PDDocAcquirePage(doc_, 0);
  PDPageNotifyContentsDidChange(page);
  PDPageRelease(page);
  EXPECT_EQ(Read(finder), "one two|");
  // A new finder reads the RoleMap as it is now.
  const WordFinderPtr fresh(PDDocCreateWordFinderUCS(doc_, 4, 0, nullptr));
  EXPECT_EQ(Read(fresh.get()), "one\ntwo|");
}

// A BMC marks artifacts and reversed text, but nothing as suspect: only the suspect text of a BDC
// is read as an artifact, by its geometry, which ends the line of the tagged word it goes on.
TEST_F(Assembly, MarksSuspectTextOnlyWithProperties) {
  const Extras tagged = TaggedPage("8 0 R", {"<</S/P/Pg 3 0 R/K 0>>"}, "",
                                   "/Properties<</Why<</TagSuspect/Ordering>>>>");
  const Case kCases[] = {
      {"/Other BMC", "Hello|"},
      {"/TagSuspect BMC", "Hello|"},
      {"/TagSuspect<</TagSuspect/Ordering>>BDC", "Hello\n"},
      {"/TagSuspect/Why BDC", "Hello\n"},
      {"/TagSuspect/Missing BDC", "Hello\n"},
      {"/Artifact BMC", "Hello\n"},
  };
  for (const auto& [begins, words] : kCases) {
    Show("/P<</MCID 0>>BDC (Hel)Tj " + std::string(begins) + " (lo)Tj EMC EMC", tagged);
    EXPECT_EQ(Read(4), words) << begins;
  }
}

// A sequence that ends more often than it began leaves the structure without a place for the text
// that follows: the page is read as if it were not tagged, in the order of its lines.
TEST_F(Assembly, ReadsAPageWithAnEndTooManyAsUntagged) {
  const Extras tagged = TaggedPage("8 0 R", {"<</S/P/Pg 3 0 R/K 0>>"});
  const char* const kLines =
      "ET BT /F 10 Tf 100 750 Td (above)Tj ET BT /F 10 Tf 100 500 Td (below)Tj";
  for (const char* ends : {"EMC EMC ", "EMC EMC EMC "}) {
    Show("/P<</MCID 0>>BDC (first)Tj " + std::string(ends) + kLines, tagged);
    EXPECT_EQ(Read(4), "above\nfirst\nbelow\n") << ends;
  }
  // Text before the structure's end still follows it, and an extra end with no text after it
  // changes nothing.
  Show("/P<</MCID 0>>BDC (first)Tj EMC ET BT /F 10 Tf 100 750 Td (above)Tj EMC", tagged);
  EXPECT_EQ(Read(4), "first\nabove\n");
  EXPECT_EQ(Read(3), "above\nfirst\n");
}

TEST_F(Assembly, ReadsAnnotationsAfterTheContent) {
  Show("(page)Tj", {.page = "/Annots[<</Subtype/FreeText/Rect[100 100 200 120]/AP<</N 8 0 R>>>>]",
                    .objects = {StreamObject("/BBox[0 0 100 20]/Resources<</Font<</F 5 0 R>>>>",
                                             "BT /F 10 Tf 5 5 Td (note)Tj ET")}});
  EXPECT_EQ(Read(), "page\nnote\n");
  EXPECT_EQ(HeldWords(PDDocGetWordFinder(doc_, 3), 0)[1].box.left, 105);
  const PDWordFinderConfig config = {.size = sizeof config, .noAnnots = true};
  EXPECT_EQ(Read(WordFinderPtr(PDDocCreateWordFinderEx(doc_, 3, true, &config)).get()), "page\n");
}

// An annotation's text that lies on a line of the page, but before the page's text there, joins
// that line: the line is put back in order with it.
TEST_F(Assembly, AnnotationTextOnAPageLineIsOrderedWithIt) {
  Show("200 0 Td (abc)Tj ET BT /F 10 Tf 400 700 Td (ghi)Tj",
       {.page = "/Annots[<</Subtype/FreeText/Rect[100 695 200 715]/AP<</N 8 0 R>>>>]",
        .objects = {StreamObject("/BBox[0 0 100 20]/Resources<</Font<</F 5 0 R>>>>",
                                 "BT /F 10 Tf 5 5 Td (def)Tj ET")}});
  for (const int16_t version : {3, 4}) {
    const HeldWords words(PDDocGetWordFinder(doc_, version), 0);
    ASSERT_EQ(words.count(), 3) << version;
    EXPECT_EQ(TextOf(&words[0]) + TextOf(&words[1]) + TextOf(&words[2]), "defabcghi") << version;
    EXPECT_EQ(words->line_lengths, Vector<uint32_t>{3}) << version;
  }
}

TEST_F(Assembly, TakesRunsFromTheThreadsHook) {
  PDWordFinderSetTextRunHook(
      [](PDPage, PDWordFinder finder, WXEHookRunProc proc, uint32_t) -> KSBool {
        const KSFixed positions[] = {0, 5 * kKSFixedOne},
                      advances[] = {5 * kKSFixedOne, 5 * kKSFixedOne};
        const WXEHookRun run = {
            2,         u"hi",   100, 0, {kKSFixedOne, 0, 0, kKSFixedOne}, Rect(50, 50, 60, 60),
            positions, advances};
        return !proc || proc(finder, &run);
      });
  Show("(page)Tj");
  EXPECT_EQ(Read(), "page\nhi\n");
  EXPECT_EQ(HeldWords(PDDocGetWordFinder(doc_, 3), 0)[1].box.right, 60);
}

TEST_F(Assembly, CutsSuppliedText) {
  Strings words;
  const WordFinderPtr finder(PDDocCreateWordFinderEx(nullptr, 3, false, nullptr));
  const std::u16string text = std::u16string(499, u' ') + u"𝐀 \uFB01n, end";
  const auto note = [](PDWordFinder, PDWord word, int32_t, void* list) -> KSBool {
    static_cast<Strings*>(list)->push_back(TextOf(word) +
                                           std::to_string(PDWordGetCharOffset(word)));
    return true;
  };
  EXPECT_TRUE(
      PDWordFinderEnumWordsStr(finder.get(), text.data(), 2 * text.size(), 2, note, &words));
  EXPECT_EQ(words, (Strings{"𝐀1000", "fin,1006", "end1014"}));
  // Long text reaches the words in runs of 500 units; neither a word nor a character that lies
  // across a cut is split, and the offsets go on counting bytes.
  words.clear();
  const std::u16string long_text =
      std::u16string(498, u' ') + u"abcd " + std::u16string(496, u' ') + u"𝐀 end";
  EXPECT_TRUE(PDWordFinderEnumWordsStr(finder.get(), long_text.data(), 2 * long_text.size(), 0,
                                       note, &words));
  EXPECT_EQ(words, (Strings{"abcd996", "𝐀1998", "end2004"}));
}

TEST_F(Assembly, FeedJoinsTextsUntilTheBlockEnds) {
  std::string words;
  const auto note = [](WXETextFeed*, const char*, uint16_t, PDWord word, void* text) -> KSBool {
    *static_cast<std::string*>(text) += TextOf(word) + "/";
    return true;
  };
  WXETextFeed* feed =
      WXETextFeedCreate(SmartPDPage(Show(""), 0), 1, note, 0, nullptr, &words, nullptr);
  _t_PDWordAccessControl access;
  WXETextFeedAddText(feed, TextFromUtf8("one t").get(), 1, nullptr, &access);
  access.blockStart = access.kEndsBlock;
  WXETextFeedAddText(feed, TextFromUtf8("wo three").get(), 1, nullptr, &access);
  WXETextFeedDestroy(feed);
  EXPECT_EQ(words, "one/two/three/");
}

// Each entry answers what its callback answered last, and 1 when no word came.
TEST_F(Assembly, SuppliedTextAnswersWhatTheCallbackAnsweredLast) {
  const WordFinderPtr finder(PDDocCreateWordFinderEx(nullptr, 3, false, nullptr));
  const std::u16string text = u"one two three";
  const auto seven = [](PDWordFinder, PDWord, int32_t, void*) -> KSBool { return 7; };
  EXPECT_EQ(PDWordFinderEnumWordsStr(finder.get(), text.data(), 2 * text.size(), 0, seven, nullptr),
            7);
  EXPECT_EQ(PDWordFinderEnumWordsStr(finder.get(), u" ", 2, 0, seven, nullptr), 1);

  int calls = 0;
  const auto fed = [](WXETextFeed*, const char*, uint16_t, PDWord, void* count) -> KSBool {
    return static_cast<KSBool>(++*static_cast<int*>(count) + 4);
  };
  WXETextFeed* feed =
      WXETextFeedCreate(SmartPDPage(Show(""), 0), 1, fed, 0, nullptr, &calls, nullptr);
  _t_PDWordAccessControl access;
  access.blockStart = access.kEndsBlock;
  EXPECT_EQ(WXETextFeedAddText(feed, TextFromUtf8("one two").get(), 1, nullptr, &access), 6);
  EXPECT_EQ(WXETextFeedAddText(feed, TextFromUtf8(" ").get(), 1, nullptr, &access), 1);
  EXPECT_EQ(WXETextFeedEnumWordsStr(feed, text.data(), 2 * text.size(), 0, fed, &calls), 9);
  WXETextFeedDestroy(feed);
}

// A line read again in the order of its glyphs' places is cut into a run for each code. A glyph
// that does not advance takes its share of the run it came from, so that it still covers some of
// the line; a Thai mark shown on its own sits over the middle of its run.
TEST(LineOrder, GlyphsThatDoNotAdvanceKeepTheirShareOfTheRun) {
  struct Shown {
    char16_t unit;
    float at, advance;
  };
  const struct {
    std::vector<Shown> glyphs;
    float end;  // of the run, which starts at 100
    uint32_t flags;
    size_t piece;    // the glyph whose run is looked at
    float from, to;  // along the line
  } cases[] = {
      {{{u'a', 100, 5}, {u'b', 105, 0}, {u'c', 105, 5}}, 110, 0, 1, 105, 105 + 10.f / 3},
      {{{u'a', 100, 5}, {u'b', 105, 0}, {u'c', 105, 5}}, 110, 0, 0, 100, 105},
      {{{u'\u0E48', 100, 0}}, 101.25f, 0, 0, 100.625f, 101.875f},
      {{{u'\u0E48', 100, 0}}, 101.25f, words::kVerticalMode, 0, 100, 101.25f},
      {{{u'\u0301', 100, 0}}, 101.25f, 0, 0, 100, 101.25f},
      {{{u'\u0E01', 100, 5}, {u'\u0E48', 105, 0}}, 105, 0, 1, 105, 107.5f},
  };
  for (const auto& c : cases) {
    words::Run run{.flags = c.flags, .start = {100, 700}, .end = {c.end, 700}};
    run.ascent = {0, 7};
    run.descent = {0, -2};
    run.Measure();
    std::vector<words::Glyph> glyphs;
    for (const Shown& shown : c.glyphs) {
      glyphs.push_back({.unit = shown.unit,
                        .code_bytes = 1,
                        .offset = run.end_offset++,
                        .origin = {shown.at, 700},
                        .advance = shown.advance});
    }
    words::RunChain chain;
    chain.Append(run, glyphs);
    words::ReorderLine(chain, 0, false, true);
    ASSERT_EQ(chain.runs.size(), c.glyphs.size());
    const words::Run& piece = chain.runs[c.piece];
    const int label = c.glyphs[c.piece].unit;
    EXPECT_EQ(chain.glyphs[piece.first_glyph].unit, c.glyphs[c.piece].unit);
    EXPECT_NEAR(piece.start.x, c.from, 1e-4) << label;
    EXPECT_NEAR(piece.end.x, c.to, 1e-4) << label;
  }
}

}  // namespace
}  // namespace zolf::test
