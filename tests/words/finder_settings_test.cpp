#include "runtime/atoms.h"
#include "words/fixtures.h"
#include "zolf/hft.h"

namespace zolf::test {
namespace {

using FinderSettings = WordsTest;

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
  PDWordFinderConfig config = {.size = 81, .noReadingOrder = true, .noEncodingGuess = true};
  const WordFinderPtr ignored(PDDocCreateWordFinderEx(Show("(a)Tj"), 3, true, &config));
  EXPECT_EQ(PDWordFinderGetConfig(ignored.get())->size, 80u);
  EXPECT_FALSE(PDWordFinderGetConfig(ignored.get())->noReadingOrder);
  EXPECT_EQ(ignored->flags, 0xEu);
  config.size = 16;
  const WordFinderPtr partial(PDDocCreateWordFinderEx(doc_, 3, false, &config));
  EXPECT_TRUE(PDWordFinderGetConfig(partial.get())->noReadingOrder);
  EXPECT_FALSE(PDWordFinderGetConfig(partial.get())->noEncodingGuess);
  EXPECT_EQ(partial->flags, 0xAu);
  EXPECT_EQ(PDWordFinderGetConfig(nullptr), nullptr);
}

// As a plug-in reaches them.
TEST_F(FinderSettings, VersionsChangeOnlyWithoutWords) {
  const HFT rudu = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  ASSERT_TRUE(rudu);
  const auto get = reinterpret_cast<void (*)(PDWordFinder, int16_t*, uint16_t*)>(rudu[42]);
  const auto set = reinterpret_cast<void (*)(PDWordFinder, int16_t, uint16_t)>(rudu[43]);
  int16_t version = 0;
  uint16_t revision = 9;
  get(nullptr, &version, &revision);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(revision, 0);
  const WordFinderPtr finder(PDDocCreateWordFinderUCS(Show("(a)Tj"), 3, 0, nullptr));
  set(finder.get(), 2, 7);
  get(finder.get(), &version, &revision);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(revision, 3);
  set(finder.get(), 9, 5);
  get(finder.get(), &version, &revision);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(revision, 0);
  EXPECT_EQ(HeldWords(finder.get(), 0).count(), 1);
  set(finder.get(), 1, 0);
  EXPECT_EQ(PDWordFinderGetLatestAlgVersion(finder.get()), 4);
}

TEST_F(FinderSettings, AHeldListKeepsItsFinder) {
  const PDWordFinder finder = PDDocCreateWordFinderUCS(Show("(a)Tj"), 3, 0, nullptr);
  PDWord first;
  int32_t count;
  PDWordFinderAcquireWordList(finder, 0, &first, nullptr, nullptr, &count);
  PDWordFinderDestroy(finder);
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
