/*
 * Shows short pieces of page content and checks the words a finder makes of them: their text,
 * order, styles, offsets and visibility. The other half of the tests concerns the list itself,
 * which a finder keeps for one page at a time, moves along when pages are edited, and drops when
 * its page changes or its reading is cancelled. HeldWords acquires a list and releases it at the
 * end of its scope, so the braces and temporaries in these tests decide when a list is held.
 * Damaged content is judged by both the words that remain and the document's error log.
 */
#include "words/fixtures.h"
#include "zolf/layers.h"
#include "zolf/page_edit.h"

namespace zolf::test {
namespace {

using Finder = WordsTest;

// Gives the code of log entry 0, or 0 if the call writes none. The detail text is not used, so a
// small buffer is enough for it.
KSErrorCode FirstLoggedCode(PDDoc doc) {
  KSErrorCode code = 0;
  char detail[8];
  PDDocErrLogGet(doc, 0, &code, detail, sizeof detail);
  return code;
}

TEST_F(Finder, HoldsOnePageAtATime) {
  Show("(one)Tj");
  InsertPages(doc_, 0, Open(FlatPdf(1)));
  const PDWordFinder finder = PDDocGetWordFinder(doc_, 0);
  PDWord first, again;
  int32_t count;
  PDWordFinderAcquireWordList(finder, 0, &first, nullptr, nullptr, &count);
  // Another page cannot be read while page 0 is held, since its words would have to replace those
  // the caller still points to.
  EXPECT_RAISES(kErrBadUnlock,
                PDWordFinderAcquireWordList(finder, 1, &again, nullptr, nullptr, &count));
  EXPECT_EQ(PDDocGetWordFinder(doc_, 2), nullptr);
  // Busy with its list, the shared finder answers no for any other version, unknown ones too.
  EXPECT_EQ(PDDocGetWordFinder(doc_, 5), nullptr);
  PDWordFinderReleaseWordList(finder, 0);
  EXPECT_RAISES(kErrBadUnlock, PDWordFinderReleaseWordList(finder, 0));
  // The last release does not discard the words: word 0 is still found at the same address.
  EXPECT_EQ(PDWordFinderGetNthWord(finder, 0), first);
  // The document has pages 0 and 1, so page 2 is past its end. The failed call leaves no hold
  // behind.
  EXPECT_RAISES(kErrBadParameter,
                PDWordFinderAcquireWordList(finder, 2, &again, nullptr, nullptr, &count));
  EXPECT_EQ(finder->holders, 0);
}

TEST_F(Finder, DropsAChangedPageAtItsLastRelease) {
  const PDWordFinder finder = PDDocGetWordFinder(Show("(one)Tj"), 0);
  {
    const HeldWords words(finder, 0);
    // This edit comes while the list is held, so the words must stay readable until the scope
    // ends. Afterwards page 0 is the blank page and the text is found on page 1.
    InsertPages(doc_, kPDBeforeFirstPage, Open(FlatPdf(1)));
    EXPECT_EQ(TextOf(&words[0]), "one");
  }
  EXPECT_EQ(HeldWords(finder, 0).count(), 0);
  EXPECT_EQ(HeldWords(finder, 1).count(), 1);
}

TEST_F(Finder, WordsFollowTheirPageThroughInsertionsAndDeletions) {
  // The document's finder hears of each edit twice.
  for (const bool shared : {false, true}) {
    Show("(one)Tj");
    const WordFinderPtr own(PDDocCreateWordFinderUCS(doc_, 3, 0, nullptr));
    const PDWordFinder finder = shared ? PDDocGetWordFinder(doc_, 3) : own.get();
    // The address of the word array serves as the identity of the list. Finding it unchanged later
    // shows that the words were kept and not read again.
    const PDWord first = HeldWords(finder, 0).operator->()->words.data();
    InsertPages(doc_, kPDBeforeFirstPage, Open(FlatPdf(2)));
    PDPageRelease(PDDocCreatePage(doc_, 0, Rect(0, 0, 100, 100)));
    ASSERT_TRUE(finder->words);
    // Two pages inserted in front and one created after page 0 move the text from page 0 to page
    // 3.
    EXPECT_EQ(finder->words->page, 3);
    EXPECT_EQ(HeldWords(finder, 3).operator->()->words.data(), first);
    {
      const HeldWords held(finder, 3);
      // Deleting pages 0 to 1 moves a held list too, from page 3 to 1. The deletion after this
      // scope hits page 1 itself, and then the words go.
      PDDocDeletePages(doc_, 0, 1, nullptr, nullptr);
      EXPECT_EQ(finder->words->page, 1);
    }
    PDDocDeletePages(doc_, 1, 1, nullptr, nullptr);
    EXPECT_FALSE(finder->words);
  }
}

TEST_F(Finder, DoesNotKeepACancelledList) {
  const PDWordFinder finder = PDDocGetWordFinder(Show("(one)Tj (two)'"), 0);
  int runs = 0;
  PDWordFinderSetProgressProc(
      finder, 0, [](uint32_t, void* count) -> KSBool { return ++*static_cast<int*>(count) != 2; },
      &runs);
  // The procedure stops the first reading at its second run, after "one". Had that short list been
  // kept, the next reading would return it again; instead it starts afresh with calls 3 and 4 and
  // finds both words.
  EXPECT_EQ(Read(finder), "one\n");
  EXPECT_EQ(Read(finder), "one\ntwo\n");
}

// On a tagged page a stop from the progress procedure drops only the run it was asked for, and
// the walk reads on.
TEST_F(Finder, TaggedPagesReadOnPastAStop) {
  Show("/P<</MCID 0>>BDC (one)Tj (two)' (three)' EMC",
       TaggedPage("8 0 R", {"<</S/P/Pg 3 0 R/K 0>>"}));
  const WordFinderPtr finder(PDDocCreateWordFinderUCS(doc_, 4, 0, nullptr));
  int runs = 0;
  PDWordFinderSetProgressProc(
      finder.get(), 0,
      [](uint32_t, void* count) -> KSBool { return ++*static_cast<int*>(count) != 2; }, &runs);
  // The procedure refuses only its second call, so "two" is lost and "three" is still read. The
  // count of 3 runs confirms that the walk went on after the refusal.
  const HeldWords words(finder.get(), 0, HeldWords::kAll);
  ASSERT_EQ(words.count(), 2);
  EXPECT_EQ(TextOf(&words[0]), "one");
  EXPECT_EQ(TextOf(&words[1]), "three");
  EXPECT_EQ(runs, 3);
}

TEST_F(Finder, VisibleListsFollowLayersAndOutliveEachOther) {
  Show("(shown )Tj /OC/L BDC (layer)Tj EMC (next)'",
       {.catalog = "/OCProperties<</OCGs[8 0 R]/D<</OFF[8 0 R]>>>>",
        .resources = "/Properties<</L 8 0 R>>",
        .objects = {"<</Type/OCG/Name(L)>>"}});
  const PDWordFinder finder = PDDocGetWordFinder(doc_, 0);
  // This list is held across the whole test. Its word 1 is "next", as the layer is off, and must
  // still be so after the layer has been switched on and a new visible list has been made.
  const HeldWords before(finder, 0);
  EXPECT_EQ(Read(finder, HeldWords::kVisible), "shown\nnext\n");
  const HeldWords all(finder, 0, HeldWords::kAll);
  ASSERT_EQ(all.count(), 3);
  EXPECT_FALSE(PDWordIsCurrentlyVisible(&all[1], 0, PDDocGetOCContext(doc_)));
  EXPECT_TRUE(PDWordMakeVisible(&all[1], 0, PDDocGetOCContext(doc_)));
  EXPECT_EQ(Read(finder, HeldWords::kVisible), "shown layer\nnext\n");
  EXPECT_EQ(TextOf(&before[1]), "next");
}

TEST_F(Finder, UsesAndChecksTheCallersTables) {
  Show("(a_b x \\001)Tj");
  // Sizes are passed in bytes, two for each unit. The views carry their own lengths, so tables may
  // contain zeros.
  const auto read = [&](std::u16string_view types, std::u16string_view decompositions) {
    const PDWordFinderConfig config = {.size = sizeof config,
                                       .decompositions = decompositions.data(),
                                       .decompositionsSize = 2 * decompositions.size(),
                                       .charTypes = types.data(),
                                       .charTypesSize = 2 * types.size()};
    return Read(WordFinderPtr(PDDocCreateWordFinderEx(doc_, 3, true, &config)).get());
  };
  EXPECT_EQ(read({}, {}), "a_|b x fi\n");
  // The type table is one triple: from "_" to "_", type 2, which joins "a_b". The other table
  // replaces x by "ks" and the fi ligature by "!", each entry closed by a zero. The length of 7 is
  // given because the view would otherwise end at the first zero.
  EXPECT_EQ(read(u"__\2", {u"xks\0\uFB01!\0", 7}), "a_b ks !\n");
  // A range inside a wider one hides none of the wider one's characters, and a character listed
  // twice keeps its first replacement.
  EXPECT_EQ(read(u"[~\2\\\\\2", {}), "a_b x fi\n");
  // Nor do ranges that begin after a wider one and end before the character.
  const std::string wide = read({u"\0~\2", 3}, {});
  // Makes sure that the wide range changes the result at all; otherwise the comparison after it
  // would prove nothing.
  EXPECT_NE(wide, read({}, {}));
  // Three triples: 0 to "~", then 1 to 1 and 2 to 2. A search that looked only at the last range
  // starting before a letter would find 2 to 2 and miss the wide one.
  EXPECT_EQ(read({u"\0~\2\1\1\2\2\2\2", 9}, {}), wide);
  EXPECT_EQ(read({}, {u"x1\0x2\0", 6}), "a_|b 1 fi\n");
  // Four units are not a whole number of triples. The next two tables fail for an entry without
  // its closing zero and for one that starts with a lone low surrogate.
  EXPECT_RAISES(kErrBadParameter, read(u"__\2a", {}));
  EXPECT_RAISES(kErrBadParameter, read({}, u"xks"));
  EXPECT_RAISES(kErrBadParameter, read({}, {u"\xDC00x\0", 3}));
  EXPECT_RAISES(kErrBadParameter, PDDocCreateWordFinderEx(doc_, 5, true, nullptr));
}

TEST_F(Finder, SpellsWordsInByteEncodings) {
  Show("(\\001\\351\\002\\200)Tj");
  // The fi ligature is spelled with two letters, and the alpha, which this encoding lacks, becomes
  // a point.
  EXPECT_EQ(HeldWords(PDDocGetWordFinderHost(doc_, 3), 0)[0].Text(), "fi\xE9.\x80");
  const GlyphNames& symbols = EncodingGlyphNames(NamedEncoding::kSymbol);
  const WordFinderPtr finder(
      PDDocCreateWordFinder(doc_, nullptr, symbols.data(), nullptr, 3, 0, nullptr));
  const HeldWords words(finder.get(), 0);
  // With the Symbol names it is the other way round: alpha is "a" and the euro sign 0xA0, while
  // the ligature and the accented e have no code and become spaces.
  EXPECT_EQ(words[0].Text(), "  a\xA0");
  EXPECT_TRUE(words[0].Has2(kPDWordHasReplaced));
}

TEST_F(Finder, TellsStylesOffsetsAndGlyphsOfAWord) {
  const PDWordFinder finder = PDDocGetWordFinder(Show("( a\\001)Tj 1 0 0 rg (n)Tj"), 0);
  const HeldWords words(finder, 0);
  const PDWord word = &words[0];
  int16_t starts[3];
  ASSERT_EQ(PDWordGetStyleTransition(word, starts, 3), 2);
  // The text is a, f, i, n at two bytes each, so the red n starts at byte 6. Byte 7 still belongs
  // to it, and byte 8 is past the end.
  EXPECT_EQ(starts[1], 6);
  PDColorValue color;
  const PDStyle style = PDWordGetNthCharStyle(finder, word, 7);
  PDStyleGetColor(style, &color);
  EXPECT_EQ(color.space, kPDDeviceRGB);
  EXPECT_EQ(color.value[0], kKSFixedOne);
  EXPECT_EQ(PDStyleGetFontSize(style), 10 * kKSFixedOne);
  EXPECT_EQ(PDStyleGetFont(style)->name, "Helvetica");
  EXPECT_EQ(PDWordGetNthCharStyle(finder, word, 8), nullptr);

  uint32_t records, codes;
  // Byte 2 is the f of the ligature. Its code is the third of the string, after the space and the
  // a, hence offset 2, and its two letters take 4 bytes.
  EXPECT_EQ(PDWordGetCharOffsetEx(word, 2, &records, &codes), 2);
  EXPECT_EQ(records, 4u);
  // Highlighting counts glyphs and not letters: a, fi and n make 3, and the last begins at byte 6.
  EXPECT_EQ(PDWordGetNumHiliteChar(word), 3u);
  EXPECT_EQ(PDWordGetByteIdxFromHiliteChar(word, 2), 6u);
  KSFixedQuad quad;
  // Byte 4 is the i, the second letter of the ligature, so the result is false, yet the quad is
  // filled with that of the whole glyph. Glyphs are 5 wide from 100: space to 105, a to 110, fi to
  // 115.
  EXPECT_FALSE(PDWordGetCharQuad(word, 4, &quad));
  EXPECT_EQ(quad.bl.h, 110 * kKSFixedOne);
  EXPECT_EQ(quad.br.h, 115 * kKSFixedOne);
}

// Without styles every run takes the first style, whose colour is gray 0 whatever was painted.
TEST_F(Finder, KeepsNoColoursWithoutStyles) {
  Show("1 0 0 rg (red )Tj 0 0 1 rg (blue)Tj");
  const PDWordFinderConfig config = {.size = sizeof(PDWordFinderConfig), .noStyles = true};
  const WordFinderPtr finder(PDDocCreateWordFinderEx(doc_, 3, true, &config));
  const HeldWords words(finder.get(), 0);
  ASSERT_EQ(words.count(), 2);
  for (const int word : {0, 1}) {
    PDColorValue color;
    PDStyleGetColor(PDWordGetNthCharStyle(finder.get(), &words[word], 0), &color);
    EXPECT_EQ(color.space, kPDDeviceGray) << word;
    EXPECT_EQ(color.value[0], 0) << word;
  }
}

// A word's colour is the plain gray, RGB or CMYK one it is shown in; a tint of a separation, a Lab
// colour or an index into a table gives gray 0.
TEST_F(Finder, GivesTheColoursOfPlainSpacesOnly) {
  const Extras spaces{
      .resources =
          "/ColorSpace<</Gold[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]"
          "/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]/Lab[/Lab<</WhitePoint[0.95 1 1.09]>>]"
          "/Pal[/Indexed/DeviceRGB 2<0000FF00FF00FF0000>]/Cal[/CalRGB<</WhitePoint[0.95 1 "
          "1.09]>>]>>"};
  // Converted through its function, the 0.7 tint of Gold would be CMYK 0, 0.14, 0.7, 0; the
  // expected answer is gray 0 instead. The CalRGB values do pass, unchanged, as device RGB.
  Show(
      "/Gold cs 0.7 sc (gold )Tj /Lab cs 50 20 -30 sc (lab )Tj /Pal cs 2 sc (pal )Tj "
      "/Cal cs 0.1 0.2 0.3 sc (cal )Tj 0.5 g (gray )Tj 0 1 0 0 k (cmyk)Tj",
      spaces);
  const PDWordFinderConfig config = {.size = sizeof(PDWordFinderConfig)};
  const WordFinderPtr finder(PDDocCreateWordFinderEx(doc_, 3, true, &config));
  const HeldWords words(finder.get(), 0);
  ASSERT_EQ(words.count(), 6);
  const struct {
    uint32_t space;
    std::vector<double> values;
  } expected[] = {{kPDDeviceGray, {0}},   {kPDDeviceGray, {0}},
                  {kPDDeviceGray, {0}},   {kPDDeviceRGB, {0.1, 0.2, 0.3}},
                  {kPDDeviceGray, {0.5}}, {kPDDeviceCMYK, {0, 1, 0, 0}}};
  for (int word = 0; word < 6; ++word) {
    PDColorValue color;
    PDStyleGetColor(PDWordGetNthCharStyle(finder.get(), &words[word], 0), &color);
    EXPECT_EQ(color.space, expected[word].space) << TextOf(&words[word]);
    for (size_t i = 0; i < expected[word].values.size(); ++i) {
      // Values such as 0.1 have no exact binary fraction, so they are compared with a tolerance.
      EXPECT_NEAR(KSFixedToFloat(color.value[i]), expected[word].values[i], 1e-4)
          << TextOf(&words[word]) << " " << i;
    }
  }
}

// However long a string, its words are found and its characters counted; the long strings are
// drawn small enough to fit on the page.
TEST_F(Finder, KeepsTheWordsOfLongStrings) {
  for (const size_t length : {10000, 10001, 30000}) {
    const std::string letters(length, 'a');
    // At size 0.01 a letter is 0.005 wide, so 30000 of them take 150 units and end at 250 on a
    // page 612 wide.
    const HeldWords words(
        PDDocGetWordFinder(Show("/F 0.01 Tf (" + letters + ")Tj /F 10 Tf ( b)Tj"), 3), 0);
    // The number of words for the long string is left open, so "b" is looked up as the last word
    // and not as word 1.
    ASSERT_GT(words.count(), 1) << length;
    const PDWord last = &words[words.count() - 1];
    EXPECT_EQ(TextOf(last), "b") << length;
    // The letters have offsets 0 to length - 1 and the space has length, which puts "b" at length
    // + 1.
    EXPECT_EQ(PDWordGetCharOffset(last), static_cast<int32_t>(length) + 1) << length;
  }
}

// Every distinct style is kept, however many a document has.
TEST_F(Finder, KeepsEveryStyle) {
  constexpr int kStyles = 2400;
  std::string content;
  for (int i = 0; i < kStyles; ++i) {
    content += std::to_string((i + 1) / 4000.0) + " g (a )Tj " + (i % 40 == 39 ? "T* " : "");
  }
  const PDWordFinder finder = PDDocGetWordFinder(Show(content), 3);
  const HeldWords words(finder, 0);
  ASSERT_EQ(words.count(), kStyles);
  const auto gray = [&](int word) {
    PDColorValue color;
    PDStyleGetColor(PDWordGetNthCharStyle(finder, &words[word], 0), &color);
    return KSFixedToFloat(color.value[0]);
  };
  for (const int word : {0, 2319, 2320, kStyles - 1}) {
    // Neighbouring grays differ by 0.00025, so a tolerance of 0.0001 still tells a word's own
    // style from the next one's.
    EXPECT_NEAR(gray(word), (word + 1) / 4000.0, 1e-4) << word;
  }
}

TEST_F(Finder, ABadOperatorCostsOnlyItsOwnWords) {
  Show("(one) Tj [(lost) /x] TJ 0 -12 Td W (two) Tj");
  EXPECT_EQ(Read(), "one\ntwo\n");
  // A name is not allowed in a TJ array, so "lost" goes with its array. The single entry shows
  // that the clipping operator W inside the text object adds no error.
  EXPECT_EQ(PDDocErrLogCount(doc_), 1);
  EXPECT_EQ(FirstLoggedCode(doc_), kErrBadTextArrayElement);
}

// Only a page with fonts or forms among its resources has its contents read for text.
TEST_F(Finder, ContentsAreReadOnlyWithFontsOrForms) {
  enum Kept { kFont, kXObject, kOther, kNone, kNotADictionary };
  const struct {
    Kept kept;
    const char* text;
    int32_t logged;
  } cases[] = {
      {kFont, "one\n", 1}, {kXObject, "one\n", 1},   {kOther, "", 0},
      {kNone, "", 0},      {kNotADictionary, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    // The bad array is a probe: its error is logged only if the contents are really interpreted,
    // which tells an unread page from one that merely gave no words.
    Show("(one) Tj [(lost) /x] TJ");
    const CosDoc cos = PDDocGetCosDoc(doc_);
    const CosObj page = PDDocGetPageObjByNum(doc_, 0);
    // Taken before the page's entry may be replaced by an integer, so the removal below always has
    // a dictionary to work on.
    const CosObj resources = CosDictGet(page, atoms::Resources);
    if (c.kept == kNotADictionary) CosDictPut(page, atoms::Resources, CosNewInteger(cos, false, 1));
    if (c.kept != kFont) CosDictRemove(resources, atoms::Font);
    // An empty XObject dictionary is enough to have the page read, and "one" is found even though
    // the font resource is gone.
    if (c.kept == kXObject) CosDictPut(resources, atoms::XObject, CosNewDict(cos, false, 1));
    if (c.kept == kOther) CosDictPut(resources, atoms::ExtGState, CosNewDict(cos, false, 1));
    EXPECT_EQ(Read(), c.text);
    EXPECT_EQ(PDDocErrLogCount(doc_), c.logged);
    PDDocClose(doc_);
  }
}

// The contents end where a part's data are damaged: the words before are found, and the document
// logs that the contents could not be read.
TEST_F(Finder, DamagedContentsGiveTheWordsBeforeTheDamage) {
  Show("(one) Tj", {.objects = {StreamObject("/Filter/FlateDecode", "not flate"),
                                StreamObject("", "BT /F 10 Tf 100 600 Td (three) Tj ET")}});
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosObj parts = CosNewArray(cos, false, 3);
  // The parts are the good contents, the damaged stream and a good one after it. "three" must not
  // appear, since reading does not resume beyond the damage.
  for (const int32_t number : {4, kFirstExtra, kFirstExtra + 1})
    CosArrayPut(parts, CosArrayLength(parts), CosDocGetObjByID(cos, number));
  CosDictPut(PDDocGetPageObjByNum(doc_, 0), atoms::Contents, parts);
  EXPECT_EQ(Read(), "one\n");
  ASSERT_EQ(PDDocErrLogCount(doc_), 1);
  EXPECT_EQ(FirstLoggedCode(doc_), kErrFileIO);
}

TEST_F(Finder, AnEmptyToUnicodeFallsBackToTheCollection) {
  Show("/J 10 Tf <00220023> Tj",
       {.fonts = "/J 8 0 R",
        .objects = {
            Type0Font("Song", "CIDFontType2", "/Identity-H", "Japan1", 0, 1000, "/ToUnicode 9 0 R"),
            StreamObject("",
                         "begincmap 1 begincodespacerange <0000> <FFFF> "
                         "endcodespacerange endcmap")}});
  // The ToUnicode map has a code range but no mappings. Identity-H makes the codes CIDs 34 and 35,
  // which are A and B in the Japan1 collection.
  EXPECT_EQ(Read(), "AB\n");
}

TEST_F(Finder, FiltersAndSplitsStrings) {
  char text[32];
  // Brackets, commas and a final point go, and the gap shrinks to one space. A minus before a
  // digit and points inside a word or before a digit stay, and a string of punctuation alone
  // becomes empty.
  const std::pair<const char*, const char*> kFiltered[] = {
      {" (one),  two.", "one two"}, {"-5 a.b .5", "-5 a.b .5"}, {"?!", ""}};
  for (const auto& [input, output] : kFiltered) {
    PDWordFilterString(nullptr, text, input);
    EXPECT_STREQ(text, output);
  }
  // The comma between letters ends a word and gets a space after it, while the one in "1,000"
  // stays inside the number, so there is one split.
  EXPECT_EQ(PDWordSplitString(nullptr, text, "a,b 1,000", sizeof text), 1);
  EXPECT_STREQ(text, "a, b 1,000");
  // A size of 4 includes the closing zero, so only three of the four characters of "a, b" fit.
  PDWordSplitString(nullptr, text, "a,b", 4);
  EXPECT_STREQ(text, "a, ");

  const HeldWords words(PDDocGetWordFinderHost(Show("(\\(12.5\\))Tj"), 2), 0);
  int16_t length;
  EXPECT_TRUE(PDWordFilterWord(&words[0], text, sizeof text, &length));
  EXPECT_STREQ(text, "12.5");
}

}  // namespace
}  // namespace zolf::test
