/*
 * Makes word finders with different versions, configurations and tables and reads back what they
 * kept, then checks how their lists are held and released. A test usually builds a one-page
 * document with Show, creates a finder over it and calls the public functions, looking into the
 * finder's own fields for its flags and its count of holders. That count ties the calls together:
 * a successful acquire needs its release, and a finder can only go once nobody holds its list. The
 * two memory tests lower an allocation limit around one call and lift it again to try the same
 * work.
 */
#include <vector>

#include "runtime/atoms.h"
#include "support/failing_allocator.h"
#include "words/fixtures.h"
#include "zolf/hft.h"
#include "zolf/page_edit.h"

namespace zolf::test {
namespace {

using FinderSettings = WordsTest;

// A requested version of 0 leaves the choice to the document: 3 for the untagged page, 4 once the
// catalog has a structure tree and Marked true. A negative version is an error and not another way
// to ask for the default.
TEST_F(FinderSettings, TheDefaultVersionFollowsTheDocument) {
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(nullptr), 4);
  const WordFinderPtr alone(PDDocCreateWordFinderUCS(nullptr, 0, 0, nullptr));
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(alone.get()), 4);
  const WordFinderPtr untagged(PDDocCreateWordFinderUCS(Show("(a)Tj"), 0, 0, nullptr));
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(untagged.get()), 3);
  Show("(a)Tj", {.catalog = "/StructTreeRoot<</Type/StructTreeRoot>>/MarkInfo<</Marked true>>"});
  const WordFinderPtr tagged(PDDocCreateWordFinderUCS(doc_, 0, 0, nullptr));
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(tagged.get()), 4);
  EXPECT_RAISES(kErrBadParameter, PDDocCreateWordFinderUCS(doc_, -1, 0, nullptr));
}

TEST_F(FinderSettings, AConfigurationIsCopiedUpToItsSize) {
  // The size is one byte more than the 80 a finder reports for its own configuration, so the whole
  // structure is passed over and noReadingOrder reads back false.
  PDWordFinderConfig config = {.size = 81, .noReadingOrder = true, .noEncodingGuess = true};
  const WordFinderPtr ignored(PDDocCreateWordFinderEx(Show("(a)Tj"), 3, true, &config));
  EXPECT_EQ(PDWordFinderGetConfig(ignored.get())->size, 80u);
  EXPECT_FALSE(PDWordFinderGetConfig(ignored.get())->noReadingOrder);
  EXPECT_EQ(ignored->flags, 0xEu);
  // Sixteen bytes reach past noReadingOrder but stop before noEncodingGuess. Both are still true
  // in the caller's structure, yet only the first arrives.
  config.size = 16;
  const WordFinderPtr partial(PDDocCreateWordFinderEx(doc_, 3, false, &config));
  EXPECT_TRUE(PDWordFinderGetConfig(partial.get())->noReadingOrder);
  EXPECT_FALSE(PDWordFinderGetConfig(partial.get())->noEncodingGuess);
  EXPECT_EQ(partial->flags, 0xAu);
  EXPECT_EQ(PDWordFinderGetConfig(nullptr), nullptr);
}

// A table that finds no memory for its copy fails the finder: one made without it would cut and
// spell words otherwise than the caller asked. With memory again the same tables are taken.
TEST_F(FinderSettings, ATableWithoutMemoryForItsCopyFailsTheFinder) {
  // Static storage keeps the allocator alive beyond the test body, while the fixture still has its
  // document.
  static RefusingSizes allocator;
  allocator.Restart();
  Show("(a)Tj");
  // The type table below has 3 * 1048576 units of two bytes, 6 MiB, so its copy exceeds this 4 MiB
  // limit. The decomposition table is 8 bytes and stays under it.
  constexpr size_t kRefusedSize = size_t{4} << 20;
  // Triples {0, 0, 0}: a valid table that only the copy cannot take.
  const std::vector<KSUTF16> types(3 * (kRefusedSize / 4), 0);
  const KSUTF16 decompositions[] = {0xFB01, u'f', u'i', 0};
  const PDWordFinderConfig config = {.size = sizeof(PDWordFinderConfig),
                                     .decompositions = decompositions,
                                     .decompositionsSize = sizeof decompositions,
                                     .charTypes = types.data(),
                                     .charTypesSize = types.size() * sizeof(KSUTF16)};
  // The limit comes down only now, so that building the document and the caller's tables cannot
  // run into it.
  allocator.refused_from = kRefusedSize;
  EXPECT_RAISES(kErrNoMemory, PDDocCreateWordFinderEx(doc_, 3, true, &config));
  allocator.refused_from = SIZE_MAX;
  const WordFinderPtr finder(PDDocCreateWordFinderEx(doc_, 3, true, &config));
  const PDWordFinderConfig* kept = PDWordFinderGetConfig(finder.get());
  EXPECT_NE(kept->charTypes, nullptr);
  EXPECT_EQ(kept->charTypesSize, types.size() * sizeof(KSUTF16));
  EXPECT_NE(kept->decompositions, nullptr);
}

// As a plug-in reaches them.
TEST_F(FinderSettings, VersionsChangeOnlyWithoutWords) {
  // The functions are reached by slot number, so the pointer types in the casts below must match
  // the functions by hand: the compiler cannot check them.
  const HFT rudu = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  ASSERT_TRUE(rudu);
  const auto get = reinterpret_cast<void (*)(PDWordFinder, int16_t*, uint16_t*)>(rudu[42]);
  const auto set = reinterpret_cast<void (*)(PDWordFinder, int16_t, uint16_t)>(rudu[43]);
  int16_t version = 0;
  // Neither start value is an expected result, so the checks show that both outputs are written
  // even for a null finder.
  uint16_t revision = 9;
  get(nullptr, &version, &revision);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(revision, 0);
  const WordFinderPtr finder(PDDocCreateWordFinderUCS(Show("(a)Tj"), 3, 0, nullptr));
  set(finder.get(), 2, 7);
  get(finder.get(), &version, &revision);
  EXPECT_EQ(version, 2);
  // Version 2 is taken as asked, but revision 7 comes back as 3. The unknown version 9 further
  // down becomes 4 with revision 0.
  EXPECT_EQ(revision, 3);
  set(finder.get(), 9, 5);
  get(finder.get(), &version, &revision);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(revision, 0);
  EXPECT_EQ(HeldWords(finder.get(), 0).count(), 1);
  set(finder.get(), 1, 0);
  // The temporary HeldWords has already released its list, yet the finder still keeps the words,
  // and that is enough for the change to version 1 to be passed over.
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(finder.get()), 4);
}

TEST_F(FinderSettings, AHeldListKeepsItsFinder) {
  const PDWordFinder finder = PDDocCreateWordFinderUCS(Show("(a)Tj"), 3, 0, nullptr);
  PDWord first;
  int32_t count;
  PDWordFinderAcquireWordList(finder, 0, &first, nullptr, nullptr, &count);
  PDWordFinderDestroy(finder);
  // The finder is a raw handle because it is destroyed twice: the first call leaves it in place
  // while the list is held, and the one after the release ends it.
  EXPECT_EQ(finder->holders, 1);
  PDWordFinderReleaseWordList(finder, 0);
  PDWordFinderDestroy(finder);
  // The document's own finder stays until the document goes.
  const PDWordFinder shared = PDDocGetWordFinder(doc_, 3);
  PDWordFinderDestroy(shared);
  EXPECT_EQ(PDDocGetWordFinder(doc_, 3), shared);
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(FinderSettings, ListsAreCountedWithoutAFirstWordAndEnumerationsStopAtOnce) {
  Show("(one two)Tj");
  // The blank page goes in front, so the text is now on page 1 and page 0 has no words.
  InsertPages(doc_, kPDBeforeFirstPage, Open(FlatPdf(1)));
  const WordFinderPtr finder(PDDocCreateWordFinderUCS(doc_, 3, 0, nullptr));
  int32_t count = -1;
  PDWordFinderAcquireWordList(finder.get(), 1, nullptr, nullptr, nullptr, &count);
  // Without a place for the first word, the call writes a count of 0 and takes no hold, so no
  // release may follow.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(finder->holders, 0);
  EXPECT_RAISES(kErrBadParameter,
                PDWordFinderAcquireWordList(finder.get(), 1, nullptr, nullptr, nullptr, nullptr));

  PDWord first = nullptr, visible = nullptr;
  PDWordFinderAcquireWordList(finder.get(), 1, &first, nullptr, nullptr, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(PDWordFinderGetNthWord(finder.get(), -1), nullptr);
  EXPECT_EQ(PDWordFinderGetNthWord(finder.get(), 2), nullptr);
  PDWordFinderReleaseWordList(finder.get(), 1);
  // Without layers, the visible list is the list itself.
  PDWordFinderAcquireVisibleWordList(finder.get(), 1, nullptr, &visible, nullptr, nullptr, &count);
  EXPECT_EQ(visible, first);
  PDWordFinderReleaseWordList(finder.get(), 1);

  int calls = 0;
  const PDWordProc stop = [](PDWordFinder, PDWord, int32_t, void* calls) -> KSBool {
    ++*static_cast<int*>(calls);
    return false;
  };
  // The false from the procedure becomes the result of the enumeration, which ends after one of
  // the two words and gives up its own hold on the list.
  EXPECT_FALSE(PDWordFinderEnumWords(finder.get(), kPDWordsOfAllPages, stop, &calls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(finder->holders, 0);
  std::string pages;
  const PDWordProc note = [](PDWordFinder, PDWord, int32_t page, void* pages) -> KSBool {
    *static_cast<std::string*>(pages) += std::to_string(page);
    return true;
  };
  EXPECT_TRUE(PDWordFinderEnumWords(finder.get(), kPDWordsOfAllPages, note, &pages));
  // One digit for each call: both words report page 1, and the blank page 0 causes no call.
  EXPECT_EQ(pages, "11");
}

// A page whose text could not all be read for want of memory gives no words and says so; with
// memory again, the same finder reads them all.
TEST_F(FinderSettings, APageReadWithoutMemoryForItsTextFailsItsList) {
  static RefusingSizes allocator;
  allocator.Restart();
  // The second string is 6 MiB, above the 4 MiB limit set later, while the first is tiny. The
  // finder could thus have returned a short list, which is what must not happen.
  Show("(a)Tj (" + std::string(size_t{6} << 20, 'b') + ")Tj");
  const WordFinderPtr finder(PDDocCreateWordFinderUCS(doc_, 3, 0, nullptr));
  PDWord first = nullptr;
  int32_t count = -1;
  allocator.refused_from = size_t{4} << 20;
  EXPECT_RAISES(kErrNoMemoryClass3,
                PDWordFinderAcquireWordList(finder.get(), 0, &first, nullptr, nullptr, &count));
  allocator.refused_from = SIZE_MAX;
  // The count was -1 before the call, so it is set to 0 even though the call raises.
  EXPECT_EQ(count, 0);
  char message[64];
  EXPECT_STREQ(KSGetErrorString(kErrNoMemoryClass3, message, sizeof message), "Out of memory.");
  PDWordFinderAcquireWordList(finder.get(), 0, &first, nullptr, nullptr, &count);
  EXPECT_EQ(count, 1);
  PDWordFinderReleaseWordList(finder.get(), 0);
}

}  // namespace
}  // namespace zolf::test
