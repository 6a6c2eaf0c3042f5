// A word's reads at their edges, through the exports and the private table.

#include "runtime/atoms.h"
#include "runtime/hft.h"
#include "words/fixtures.h"
#include "words/word.h"
#include "zolf/word.h"

namespace zolf::test {
namespace {

using WordReads = WordsTest;

TEST_F(WordReads, AnswerAtTheirEdges) {
  const PDWordFinder finder = PDDocGetWordFinderHost(Show("(one)Tj"), 2);
  const HeldWords words(finder, 0);
  const PDWord word = &words[0];
  ASSERT_EQ(PDWordGetLength(word), 3);

  // The filler shows how far each call writes. With size 5, the three letters are followed by
  // zeros up to the size and the sixth byte stays "x". With size 3, the letters fill the buffer
  // and no terminator is added, so callers must leave room for one.
  char text[8] = "xxxxxxx";
  PDWordGetString(word, text, 5);
  EXPECT_EQ(std::string(text, 6), std::string("one\0\0x", 6));
  std::fill_n(text, 7, 'x');
  PDWordGetString(word, text, 3);
  EXPECT_EQ(std::string(text, 4), "onex");
  EXPECT_RAISES(kErrBadParameter, PDWordGetString(word, nullptr, 4));
  // A null buffer is refused here even when the size is zero, unlike in the counted reads below.
  EXPECT_RAISES(kErrBadParameter, PDWordGetString(word, nullptr, 0));
  EXPECT_RAISES(kErrBadParameter, PDWordGetString(nullptr, text, 4));
  // Reads of nothing need no buffer, but for those that say they check theirs.
  PDWordGetCharacterTypes(word, nullptr, 0);
  EXPECT_EQ(PDWordGetStyleTransition(word, nullptr, 0), 0);
  EXPECT_RAISES(kErrBadParameter, PDWordGetCharacterTypes(word, nullptr, 1));
  EXPECT_RAISES(kErrBadParameter, PDWordGetCharEncFlags(word, nullptr, 0));

  EXPECT_EQ(PDWordGetAttrEx(word, 0), PDWordGetAttr(word));
  EXPECT_RAISES(kErrBadParameter, PDWordGetAttrEx(nullptr, 0));

  // A missing word is answered with null, but a negative index on a real word raises.
  EXPECT_EQ(PDWordGetNthCharStyle(finder, nullptr, 0), nullptr);
  EXPECT_RAISES(kErrBadParameter, PDWordGetNthCharStyle(finder, word, -1));

  EXPECT_TRUE(PDWordMakeVisible(word, 0, nullptr));

  // The table holds untyped entries, so each one must be cast to its exact signature before the
  // call. The entries are checked against the exported functions that read the same word.
  const HFT tools = KSGetHFTByNameAndVersion(atoms::RaroRudu, 0x800D0000);
  EXPECT_EQ(reinterpret_cast<uint16_t (*)(PDWord)>(tools[94])(word), PDWordGetAttrEx(word, 1));
  uint32_t flags[3];
  uint8_t bytes[3];
  PDWordGetCharEncFlags(word, flags, 3);
  reinterpret_cast<void (*)(PDWord, uint8_t*, int16_t)>(tools[95])(word, bytes, 3);
  reinterpret_cast<void (*)(PDWord, uint8_t*, int16_t)>(tools[95])(word, nullptr, 0);
  // Entry 95 gives one byte per character where the export gives 32 bits. Equality therefore also
  // shows that these flags fit in the low byte.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes[i], flags[i]) << i;
  const auto struct_info =
      reinterpret_cast<void (*)(PDWord, int32_t, PDWordStructInfo*)>(tools[204]);
  // Starting from 1 and 7 proves that both fields are overwritten for a word with no structure:
  // the type becomes the atom 0xFFFFFFFF and the other flag becomes 0.
  PDWordStructInfo info{1, 7};
  struct_info(word, 0, &info);
  EXPECT_EQ(info.structure_type, KSAtom(0xFFFFFFFF));
  EXPECT_EQ(info.is_actual_text, 0u);
  EXPECT_RAISES(kErrBadParameter, struct_info(word, -1, &info));
  const uint16_t attributes = PDWordGetAttr(word);
  // Entry 256 replaces the whole attribute value, so the old bits are passed along with the new
  // one, and the original value is put back afterwards.
  reinterpret_cast<void (*)(PDWord, uint16_t)>(tools[256])(word, attributes | 0x1000);
  EXPECT_TRUE(PDWordIsRotated(word));
  PDWordSetAttr(word, attributes);
}

// The style handle is a cursor shared between calls, not a snapshot. Asking about the second word
// moves it even though the index is past the end and the answer is null, so the handle taken at
// size 10 then reads 20.
TEST_F(WordReads, TheStyleCursorTakesEveryWordItIsAskedAbout) {
  const PDWordFinder finder = PDDocGetWordFinderHost(Show("(one )Tj /F 20 Tf (two)Tj"), 2);
  const HeldWords words(finder, 0);
  ASSERT_EQ(words.count(), 2);
  const PDStyle cursor = PDWordGetNthCharStyle(finder, &words[0], 0);
  EXPECT_EQ(PDStyleGetFontSize(cursor), 10 * kKSFixedOne);
  EXPECT_EQ(PDWordGetNthCharStyle(finder, &words[1], PDWordGetLength(&words[1])), nullptr);
  EXPECT_EQ(PDStyleGetFontSize(cursor), 20 * kKSFixedOne);
}

TEST_F(WordReads, StringFiltersRefuseWhatTheyCannotUse) {
  char text[16];
  // The filter returns nonzero only when it changed the input. The case with the three spaces must
  // stay last, since the buffer is inspected after the loop and holds the output of the final
  // call.
  const std::pair<const char*, bool> kChanged[] = {{"one", false}, {"?!", true}, {"a   b", true}};
  for (const auto& [input, changed] : kChanged) {
    EXPECT_EQ(PDWordFilterString(nullptr, text, input) != 0, changed) << input;
  }
  EXPECT_STREQ(text, "a b");
  EXPECT_RAISES(kErrBadParameter, PDWordFilterString(nullptr, nullptr, "a"));
  EXPECT_RAISES(kErrBadParameter, PDWordFilterString(nullptr, text, nullptr));
  EXPECT_RAISES(kErrBadParameter, PDWordSplitString(nullptr, text, "a", 0));
  EXPECT_RAISES(kErrBadParameter, PDWordSplitString(nullptr, nullptr, "a", 4));
  int16_t length = 5;
  EXPECT_RAISES(kErrBadParameter, PDWordFilterWord(nullptr, text, 4, &length));
}

TEST_F(WordReads, FilteredWordsLoseTheirQuotationMarks) {
  // Octal 223 and 224 are the curly double quotes in the WinAnsi encoding. Dropping both leaves 4
  // of the 6 characters.
  const HeldWords words(PDDocGetWordFinderHost(Show("(\\223word\\224)Tj"), 2), 0);
  ASSERT_EQ(words.count(), 1);
  char text[16];
  int16_t length = 0;
  EXPECT_TRUE(PDWordFilterWord(&words[0], text, sizeof text, &length));
  EXPECT_STREQ(text, "word");
  EXPECT_EQ(length, 4);
}

// In Unicode output only letters, digits and accents start the kept text: an ideograph, which has
// no class there, does not; one after a letter stays, as only hyphens and punctuation trail.
TEST_F(WordReads, FilteredUnicodeWordsStartAtALetter) {
  const HeldWords ideograph(PDDocGetWordFinder(Show("/U 10 Tf (~)Tj"), 3), 0);
  ASSERT_EQ(ideograph.count(), 1);
  // U+4E2D is stored as the bytes 0x4E 0x2D, which read as "N-" in ASCII.
  ASSERT_EQ(ideograph[0].Text(), "N-");
  char text[16] = "xx";
  int16_t length = 5;
  EXPECT_TRUE(PDWordFilterWord(&ideograph[0], text, sizeof text, &length));
  EXPECT_EQ(length, 0);
  // An empty result is closed by two zero bytes, the width of one UTF-16 unit, so both letters of
  // the filler are gone.
  EXPECT_EQ(std::string(text, 2), std::string(2, '\0'));

  // Each UTF-16 unit is two records of the unit's type.
  const struct {
    std::u16string units;
    std::string filtered;
    bool shorter;
  } kCases[] = {
      {u"x\u4E2D", std::string("\0xN-", 4), false},
      {u"\u4E2Dx", std::string("\0x", 2), true},
      {u"(x\u4E2D).", std::string("\0xN-", 4), true},
  };
  for (const auto& [units, filtered, shorter] : kCases) {
    Vector<words::CharRecord> records;
    for (const char16_t unit : units) {
      const uint16_t type = unit == u'x'  ? uint16_t{kPDCharLetter}
                            : unit > 0xFF ? uint16_t{kPDCharUnclassified}
                                          : uint16_t{kPDCharPunctuation};
      records.push_back({.type = type, .byte = static_cast<uint8_t>(unit >> 8)});
      records.push_back({.type = type, .byte = static_cast<uint8_t>(unit)});
    }
    _t_PDWord word;
    word.records = records;
    word.attributes = kPDWordHasLetter | kPDWordHasUnmapped;
    word.attributes2 = kPDWordUnicode;
    EXPECT_EQ(PDWordFilterWord(&word, text, sizeof text, &length) != 0, shorter);
    // The text is compared by the returned length because it starts with a zero byte, where a C
    // string would end. Text and length are filled in even when nothing was removed and the call
    // returns zero.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), filtered);
  }
}

}  // namespace
}  // namespace zolf::test
