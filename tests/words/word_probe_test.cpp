// Selections made from words and the text they give, word by word.

#include <algorithm>

#include "words/fixtures.h"
#include "words/selection/selection.h"
#include "zolf/text_select.h"
#include "zolf/word.h"

namespace zolf::test {
namespace {

class WordProbe : public WordsTest {
 protected:
  // Flattens a selection into one string for each run the enumeration reports. The callback is a
  // plain function pointer and cannot capture, so the vector travels through the untyped first
  // argument and must outlive the call. Each run is copied by its size, not up to a terminator.
  static std::vector<std::string> Runs(PDTextSelect selection) {
    std::vector<std::string> runs;
    const auto add = [](void* all, PDFont, KSFixed, PDColorValue*, char* bytes,
                        int32_t size) -> KSBool {
      static_cast<std::vector<std::string>*>(all)->emplace_back(bytes, size);
      return true;
    };
    PDTextSelectEnumTextHost(selection, add, &runs);
    return runs;
  }
};

TEST_F(WordProbe, WordsGiveSelectionsAndTheirRuns) {
  Show("(one two three)Tj (four)'");
  const SmartPDPage page(doc_, 0);
  const PDWordFinder finder = PDDocGetWordFinder(doc_, 0);
  const HeldWords held(finder, 0, HeldWords::kAll);
  ASSERT_EQ(held.count(), 4);
  // Neighbouring words merge into a single range, so two words count as 1.
  const PDWord pair[] = {&held[0], &held[1]};
  const TextSelectPtr both(PDWordCreateTextSelect(page, pair, 2));
  EXPECT_EQ(PDTextSelectGetRangeCount(both.get()), 1);

  const PDWord line[] = {&held[0], &held[1], &held[2]};
  // A word brings the separator that follows it, but the last word selected brings none: "three"
  // ends bare here, yet gains a line end below, where "four" from the next line is selected too.
  EXPECT_EQ(Runs(TextSelectPtr(PDWordCreateTextSelect(page, line, 3)).get()),
            (std::vector<std::string>{"one ", "two ", "three"}));
  const PDWord across[] = {&held[2], &held[3]};
  EXPECT_EQ(Runs(TextSelectPtr(PDWordCreateTextSelect(page, across, 2)).get()),
            (std::vector<std::string>{"three\r\n", "four"}));

  EXPECT_EQ(PDWordGetAttrEx(&held[0], 3), 0);
  EXPECT_EQ(PDWordGetNumQuads(&held[0]), 1);
  KSFixedQuad quad;
  // Quads and characters are indexed from zero, so with one quad, index 1 is already past the end.
  // The style lookup likewise answers null at an index equal to the word's length.
  EXPECT_FALSE(PDWordGetNthQuad(&held[0], 1, &quad));
  EXPECT_EQ(PDWordGetNthCharStyle(finder, &held[0], PDWordGetLength(&held[0])), nullptr);
  EXPECT_NE(PDWordGetNthCharStyle(finder, &held[0], 0), nullptr);
  // The nines show which entries were written: a word of one style reports a single transition, at
  // character 0.
  int16_t starts[4] = {9, 9, 9, 9};
  EXPECT_EQ(PDWordGetStyleTransition(&held[0], starts, 4), 1);
  EXPECT_EQ(starts[0], 0);

  // An offset far beyond this short page raises an error and does not give an empty selection.
  const uint16_t nowhere[] = {900};
  EXPECT_RAISES(0x40000003, PDTextSelectFromCharOffsets(page, finder, nowhere, 1));
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

// The colour changes inside the word "abc", which is still one word but splits into the runs "ab"
// and "c ". The separator goes with the run that ends the word.
TEST_F(WordProbe, AWordOfTwoStylesGivesTwoRunsAndItsSeparatorWithTheSecond) {
  Show("(ab)Tj 1 0 0 rg (c d)Tj");
  const SmartPDPage page(doc_, 0);
  const HeldWords held(PDDocGetWordFinder(doc_, 0), 0, HeldWords::kAll);
  ASSERT_EQ(held.count(), 2);
  const PDWord both[] = {&held[0], &held[1]};
  EXPECT_EQ(Runs(TextSelectPtr(PDWordCreateTextSelect(page, both, 2)).get()),
            (std::vector<std::string>{"ab", "c ", "d"}));
}

// Code 00AD in the second case is the soft hyphen U+00AD, which vanishes from the output. In the
// first case, each character that the host encoding lacks becomes one full stop.
TEST_F(WordProbe, HostTextMarksWhatTheHostCannotHoldAndDropsSoftHyphens) {
  for (const auto& [content, text] : {std::pair("/U 10 Tf (AB)Tj", ".."),
                                      {"/C 10 Tf <0068007900AD007000680065006E>Tj", "hyphen"}}) {
    Show(content, CidFont("Identity-H"));
    const SmartPDPage page(doc_, 0);
    const HeldWords held(PDDocGetWordFinder(doc_, 0), 0, HeldWords::kAll);
    // Every word found is selected and the runs are joined, so the check does not depend on how
    // the text is cut into words or runs.
    std::vector<PDWord> words;
    for (int32_t i = 0; i < held.count(); ++i) words.push_back(&held[i]);
    std::string joined;
    for (const std::string& run :
         Runs(TextSelectPtr(PDWordCreateTextSelect(page, words.data(), words.size())).get()))
      joined += run;
    EXPECT_EQ(joined, text) << content;
  }
}

// The map sends A to the ohm sign U+2126, which is read as the Greek capital omega U+03A9. B and C
// map to lone specials and fall back to their own letters, while D keeps both of its units, U+FFF0
// and "A".
TEST_F(WordProbe, FontMappingsAtTheirEdges) {
  const std::string simple =
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 65/LastChar 68"
      "/Widths[500 500 500 500]";
  // One unit from the specials block yields to the glyph name; several units do not.
  Show("/O 10 Tf (ABCD) Tj",
       {.fonts = "/O 8 0 R",
        .objects = {simple + "/ToUnicode 9 0 R>>",
                    StreamObject("",
                                 "begincmap 1 begincodespacerange <00> <FF> endcodespacerange "
                                 "4 beginbfchar <41> <2126> <42> <FFF5> <43> <FFFC> "
                                 "<44> <FFF00041> endbfchar endcmap")}});
  EXPECT_EQ(Read(), "\u03A9BC|\uFFF0A\n");

  // A predefined CMap that is missing is logged for any collection, with the collection's hint;
  // a collection without a Unicode CMap of its own (Identity is common) is no problem at all.
  const struct {
    const char* encoding;
    const char* ordering;
    std::vector<KSErrorCode> logged;
  } cases[] = {{"/UniJIS-Missing-H", "Japan1", {0x20030055, 0x20030053}},
               {"/Foo-Missing-H", "Foo", {0x20030055, 0x20030055}},
               {"/Identity-H", "Identity", {}},
               {"/Identity-H", "Foo", {}}};
  for (const auto& [encoding, ordering, logged] : cases) {
    Show("/J 10 Tf <00220023> Tj",
         {.fonts = "/J 8 0 R",
          .objects = {Type0Font("Mincho", "CIDFontType0", encoding, ordering, 2, 1000)}});
    Read();
    std::vector<KSErrorCode> codes;
    for (int32_t i = 0; i < PDDocErrLogCount(doc_); ++i) {
      KSErrorCode code = 0;
      char detail[64];
      PDDocErrLogGet(doc_, i, &code, detail, sizeof detail);
      codes.push_back(code);
    }
    // The font and the content reader log what they meet as well, the font its missing box too.
    const auto about_cmaps = [](KSErrorCode code) {
      return code >= 0x20030050 && code <= 0x20030055;
    };
    // The expected codes must appear side by side and in order, with anything before or after
    // them. An empty expectation needs its own test, because a search for nothing succeeds at once
    // and would prove nothing.
    EXPECT_TRUE(logged.empty() ? std::ranges::none_of(codes, about_cmaps)
                               : std::search(codes.begin(), codes.end(), logged.begin(),
                                             logged.end()) != codes.end())
        << encoding << " " << ordering;
  }
}

}  // namespace
}  // namespace zolf::test
