#include <functional>

#include "document/pages/page_errors.h"
#include "runtime/thread.h"
#include "words/find/hits.h"
#include "words/find/item_cache.h"
#include "words/find/items.h"
#include "words/fixtures.h"
#include "words/selection/hit_test.h"
#include "zolf/annot.h"

namespace zolf::test {
namespace {

using words::ItemCache;
using words::ItemRecord;
using words::kFindAll;

class Selection : public WordsTest {
 protected:
  void SetUp() override { Show("(one two hy-)Tj (phen four)' (five)'"); }

  TextSelectPtr Select(PDTextSelectRange range, int32_t page = 0) const {
    return TextSelectPtr(PDTextSelectCreateRanges(SmartPDPage(doc_, page), &range, 1));
  }
  static std::string Text(PDTextSelect selection) {
    std::string text;
    const auto add = [](void* all, PDFont, KSFixed, PDColorValue*, char* bytes,
                        int32_t size) -> KSBool {
      static_cast<std::string*>(all)->append(bytes, size);
      return true;
    };
    PDTextSelectEnumTextHost(selection, add, &text);
    return text;
  }
  // The left and right edges of the merged quadrilaterals.
  static std::vector<int> Edges(PDTextSelect selection) {
    KSFixedQuad* quads;
    const int32_t count = PDTextSelectGetQuads(selection, true, &quads);
    std::vector<int> edges;
    for (int32_t i = 0; i < count; ++i)
      edges.insert(edges.end(), {quads[i].bl.h >> 16, quads[i].br.h >> 16});
    KSfree(quads);
    return edges;
  }
};

TEST_F(Selection, GivesTheTextOfRanges) {
  const std::pair<PDTextSelectRange, const char*> kCases[] = {
      {{0, INT32_MAX, 0, 0}, "one two hyphen\r\nfour\r\nfive"},
      {{0, 1, 2, 4}, "ne tw"},
      {{0, 1, 1, 4}, "one tw"},
      {{1, 1, 2, 0}, ""},
      {{-5, 1, -9, 0}, "one"},
      {{4, 99, 0, 0}, "five"}};
  for (const auto& [range, text] : kCases) EXPECT_EQ(Text(Select(range).get()), text);
}

TEST_F(Selection, ARangeToTheEndCountsTheWordsOfTheUnicodeFinder) {
  // The document's host finder is busy with another version, and so gives no words.
  const PDWordFinder host = PDDocGetWordFinderHost(doc_, 2);
  PDWord first;
  int32_t count = 0;
  PDWordFinderAcquireWordList(host, 0, &first, nullptr, nullptr, &count);
  const PDTextSelectRange to_end = {0, INT32_MAX, 0, 0};
  const TextSelectPtr selection(PDTextSelectCreateRangesHost(SmartPDPage(doc_, 0), &to_end, 1));
  PDTextSelectRange range;
  PDTextSelectGetRange(selection.get(), 0, &range);
  EXPECT_EQ(range.endWord, 5);
  PDWordFinderReleaseWordList(host, 0);
  EXPECT_EQ(Text(selection.get()), "one two hyphen\r\nfour\r\nfive");
}

// Neither the words that the host holds of the document's finder on another page, nor the
// finder's being busy with another version, keep the text from coming out, and what the host
// holds stays as it was.
TEST_F(Selection, GivesTheTextWhateverTheHostHoldsOfTheDocumentsFinder) {
  PDPageRelease(PDDocCreatePage(doc_, 0, Rect(0, 0, 100, 100)));
  const TextSelectPtr selection = Select({0, INT32_MAX, 0, 0});
  for (const auto& [version, page] : {std::pair{3, 1}, {2, 0}}) {
    const PDWordFinder finder = PDDocGetWordFinder(doc_, static_cast<int16_t>(version));
    const HeldWords held(finder, page);
    EXPECT_EQ(Text(selection.get()), "one two hyphen\r\nfour\r\nfive") << version;
    EXPECT_EQ(finder->words->page, page);
  }
}

TEST_F(Selection, CoversBothLinesOfAHyphenatedWord) {
  const TextSelectPtr selection = Select({1, 2, 2, 255});
  EXPECT_EQ(Edges(selection.get()), (std::vector{125, 155, 100, 120}));
  KSFixedRect bounds;
  PDTextSelectGetBoundingRect(selection.get(), &bounds);
  EXPECT_EQ(bounds.left >> 16, 100);
  EXPECT_EQ(bounds.right >> 16, 155);
  EXPECT_EQ(Edges(Select({0, 1, 0, 0}).get()), (std::vector{100, 120}));
}

// Replacement text gives words without glyphs of their own, which have no place for the space
// after them: each range that asks for that space reports it, and none is drawn.
TEST_F(Selection, ASpaceAfterAWordWithoutGlyphsIsReportedAndLeftOut) {
  Show("/Span<</ActualText(ab cd)>>BDC (xyzw)Tj EMC ( ef)Tj");
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  // Up to the start of "ef", and from just after "cd" (two records a character).
  const PDTextSelectRange ranges[] = {{0, 2, 0, 0}, {1, 2, 4, 2}};
  const TextSelectPtr selection(PDTextSelectCreateRanges(SmartPDPage(doc_, 0), ranges, 2));
  int32_t quads = 0;
  const auto count = [](void* all, int32_t, KSFixedQuad*) -> KSBool {
    ++*static_cast<int32_t*>(all);
    return true;
  };
  PDTextSelectEnumQuads(selection.get(), count, &quads);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"lastChar >= 0", "lastChar >= 0"}));
  // "ab" and "cd" whole, then "e".
  EXPECT_EQ(quads, 3);
}

TEST_F(Selection, IsMadeFromAreasWordsAndOffsets) {
  const SmartPDPage page(doc_, 0);
  const KSFixedRect area = Rect(112, 702, 122, 704), margin = Rect(0, 0, 9, 9);
  EXPECT_EQ(Text(TextSelectPtr(PDDocCreateTextSelect(doc_, 0, &area)).get()), "one two");
  EXPECT_EQ(PDDocCreateTextSelect(doc_, 0, &margin), nullptr);
  const PDHiliteEntry entries[] = {{0, 1}, {1, 0}, {3, 1}, {5, 1}};
  const TextSelectPtr by_number(PDTextSelectCreateWordHiliteHost(page, entries, 4));
  EXPECT_EQ(PDTextSelectGetRangeCount(by_number.get()), 2);
  EXPECT_EQ(Text(by_number.get()), "one two\r\nfour");
  EXPECT_EQ(Text(TextSelectPtr(PDTextSelectCreatePageHilite(page, entries + 2, 2)).get()), "two");
  const uint16_t offsets[] = {21, 12};
  EXPECT_EQ(Text(TextSelectPtr(PDTextSelectFromCharOffsets(page, nullptr, offsets, 2)).get()),
            "hyphen\r\nfive");
}

TEST_F(Selection, MergeKeepsEveryPageOfTheSource) {
  const PDDoc first = doc_;
  InsertPages(first, 0, Show("(other)Tj"));
  doc_ = first;
  const TextSelectPtr selection = Select({0, 1, 0, 0});
  TextSelectPtr source = Select({1, 2, 0, 0});
  PDTextSelectMerge(source.get(), Select({0, 1, 0, 0}, 1).release());
  PDTextSelectMerge(selection.get(), source.release());
  EXPECT_EQ(Text(selection.get()), "one two\r\nother");
}

// A page that cannot be read is noted, and finding and merging go on without it unless page
// errors are strict.
TEST_F(Selection, FindingAndMergingNoteAPageThatCannotBeRead) {
  const PDDoc first = doc_;
  InsertPages(first, 0, Show("(other)Tj"));
  doc_ = first;
  const TextSelectPtr selection = Select({0, 1, 0, 0});
  const auto noted = [](const std::function<void()>& call) {
    testing::internal::CaptureStderr();
    const KSErrorCode raised = Try(call);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(logged.starts_with("HANDLER selection.cpp line ")) << logged;
    EXPECT_EQ(std::ranges::count(logged, '\n'), 1) << logged;
    return raised;
  };
  EXPECT_EQ(noted([&] { EXPECT_EQ(PDTextSelectFindPage(selection.get(), 99), nullptr); }),
            kNoError);

  // The second page's parent is its own parent, so the page has no number.
  const TextSelectPtr source = Select({0, 1, 0, 0}, 1);
  const CosDict loop = CosDict::New(doc_->cos, CosKind::kIndirect);
  loop.Put(atoms::Parent, loop);
  CosDict(source->page).Put(atoms::Parent, loop);
  EXPECT_EQ(noted([&] { PDTextSelectMerge(selection.get(), source.get()); }), kNoError);
  EXPECT_EQ(PDTextSelectGetNext(selection.get()), nullptr);
  EXPECT_EQ(Text(selection.get()), "one");

  const StrictPageErrors strict;
  EXPECT_EQ(noted([&] { PDTextSelectFindPage(selection.get(), 99); }), kErrBadParameter);
  EXPECT_EQ(noted([&] { PDTextSelectMerge(selection.get(), source.get()); }), kErrBadPageTreeNode);
}

TEST_F(Selection, HitTestFindsTheWordAndTheCaret) {
  const std::array<int, 4> kCases[] = {
      {126, 703, 1, 1}, {80, 679, 4, 0}, {5, 780, 0, 0}, {300, 5, 4, 4}};
  for (const auto& [x, y, word, caret] : kCases) {
    int32_t found_word, found_caret;
    ASSERT_TRUE(PDWordFinderHitTest(PDDocGetWordFinder(doc_, 0), 0, {x << 16, y << 16}, &found_word,
                                    &found_caret));
    EXPECT_EQ(std::pair(found_word, found_caret), std::pair(word, caret)) << x;
  }
}

// The squares around the point start at 0, so a word left of the page's origin is not near.
TEST_F(WordsTest, HitTestLooksForNearWordsOnlyRightOfAndAboveTheOrigin) {
  const PDWordFinder finder = PDDocGetWordFinder(
      Show("-120 -600 Td (neg)Tj 140 0 Td (far)Tj", {.page = "/MediaBox[-50 -50 612 792]"}), 0);
  const HeldWords words(finder, 0);
  ASSERT_EQ(words.count(), 2);
  int32_t word = -1, caret = -1;
  ASSERT_TRUE(PDWordFinderHitTest(finder, 0, {1 << 16, 102 << 16}, &word, &caret));
  EXPECT_EQ(word, 1);
}

// Near words are those that a selection of the square would take: a rotated glyph counts where it
// lies, not where its bounds reach.
TEST_F(WordsTest, HitTestFindsNearRotatedWordsByTheirGlyphs) {
  const PDWordFinder finder =
      PDDocGetWordFinder(Show("/F 300 Tf 0.7071 0.7071 -0.7071 0.7071 300 100 Tm (M)Tj "
                              "/F 10 Tf 1 0 0 1 470 20 Tm (far)Tj"),
                         0);
  const HeldWords words(finder, 0);
  ASSERT_EQ(words.count(), 2);
  ASSERT_TRUE(words[0].Has(kPDWordRotated));
  // 10 units from the corner of the rotated word's bounds, 85 from its glyph, 17 from the other.
  int32_t word = -1, caret = -1;
  ASSERT_TRUE(PDWordFinderHitTest(finder, 0, {460 << 16, 45 << 16}, &word, &caret));
  EXPECT_EQ(word, 1);
}

TEST_F(Selection, ComesFromTheHitsOfASearch) {
  const PDFindSession session =
      PDFindSupportCreateSession(doc_, nullptr, kFindInReadingOrder, nullptr, 0);
  EXPECT_TRUE(PDFindSessionPrefetch(session, 0, kFindAll, kFindAll, UINT16_MAX));
  PDFindItems* items = PDFindSessionAcquireItems(session, 0, kFindAll, kFindAll);
  ASSERT_EQ(PDFindItemsGetWordCount(items), 5u);
  const PDFindWord* word = PDFindItemsGetNthWord(items, 2);
  EXPECT_EQ(std::u16string(PDFindWordGetText(word), PDFindWordGetLength(word)), u"hyphen");
  EXPECT_EQ(PDFindWordGetSpan(word, -1), 7);
  EXPECT_EQ(PDFindWordGetSpan(word, 0), 1);
  EXPECT_EQ(PDFindItemsGetNthWord(items, 5), nullptr);
  uint32_t index = 9;
  EXPECT_EQ(PDFindItemsFindWord(items, 0, 0, 999, &index), nullptr);
  EXPECT_EQ(index, 0u);
  for (const int32_t page : {-2, 1}) {
    EXPECT_EQ(PDFindSessionAcquireItems(session, page, kFindAll, kFindAll), nullptr) << page;
  }
  EXPECT_EQ(PDFindSessionAcquireItems(session, 0, 999, kFindAll), nullptr);

  PDFindHitList* hits = PDFindHitListNew();
  PDFindHitListAddWord(hits, 0, word);
  PDFindHitListAdd(hits, 0, 0, 0, 5, 0, session);
  KSAtom kind;
  void* object = PDFindSessionMakeObject(session, kFindAll, hits, &kind);
  EXPECT_EQ(Text(static_cast<PDTextSelect>(object)), "two hyphen");
  PDFindSessionFreeObject(session, object, kind);
  PDFindHitListFree(hits);

  EXPECT_FALSE(PDFindSessionCheckHandlers(session, kFindAll));
  InsertPages(doc_, kPDBeforeFirstPage, Open(FlatPdf(1)));
  EXPECT_TRUE(PDFindSessionCheckHandlers(session, kFindAll));
  EXPECT_EQ(PDFindSessionAcquireItems(session, 0, kFindAll, kFindAll), nullptr);
  EXPECT_EQ(PDFindWordGetFirstOffset(word), 8);
  PDFindItemsRelease(items);
  PDFindSupportReleaseSession(session);
}

// While a search is open, any change to an annotation makes the document's finders read their
// pages again; only a new appearance makes the search's results stale.
TEST_F(WordsTest, AnOpenSearchHasFindersForgetAnAnnotationThatChanged) {
  Show("(page)Tj", {.page = "/Annots[<</Subtype/FreeText/Rect[100 100 200 120]/AP<</N 8 0 R>>>>]",
                    .objects = {StreamObject("/BBox[0 0 100 20]/Resources<</Font<</F 5 0 R>>>>",
                                             "BT /F 10 Tf 5 5 Td (note)Tj ET")}});
  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, nullptr, 0);
  EXPECT_FALSE(PDFindSessionCheckHandlers(session, kFindAll));
  ASSERT_EQ(Read(), "page\nnote\n");
  const PDAnnot annot = PDPageGetAnnot(SmartPDPage(doc_, 0), 0);
  PDAnnotSetFlags(annot, kPDAnnotHidden);
  EXPECT_EQ(Read(), "page\n");
  EXPECT_FALSE(PDFindSessionCheckHandlers(session, kFindAll));
  PDAnnotNotifyDidChange(annot, atoms::AP, kNoError);
  EXPECT_TRUE(PDFindSessionCheckHandlers(session, kFindAll));
  PDFindSupportReleaseSession(session);
}

TEST_F(Selection, SearchReadsTheItemsOfAHostsHandlerOnce) {
  static int reads;
  reads = 0;
  const PDFindHandlerRec handler = {
      .size = sizeof handler,
      .name = "Notes",
      .is_default = true,
      .create_instance = [](PDFindSession, PDDoc doc, uint32_t) -> void* { return doc; },
      .get_item_count = [](void*, int32_t page) -> uint16_t { return page == -1 ? 6 : 0; },
      .get_item_text = [](void*, uint32_t, int32_t, uint16_t item, const char16_t** text,
                          PDFindWordInfo* info) -> uint32_t {
        ++reads;
        *text = u"two words";
        info->value1 = item;
        return 18;
      }};
  PDFindSupportRegisterHandler(&handler);
  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, nullptr, 0);
  const uint16_t notes = PDFindSessionFindItem(session, KSAtomFromString("Notes"));
  PDFindItems* all = PDFindSessionAcquireItemsOf(session, -1, nullptr);
  PDFindItems* one = PDFindSessionAcquireItems(session, -1, notes, 4);
  EXPECT_EQ(PDFindItemsGetWordCount(all), 12u);
  EXPECT_EQ(PDFindItemsGetWordCount(one), 2u);
  EXPECT_EQ(PDFindWordGetValue1(PDFindItemsFindWord(one, notes, 4, 10, nullptr)), 4);
  EXPECT_EQ(reads, 6);
  PDFindItemsRelease(one);
  PDFindItemsRelease(all);
  PDFindSupportReleaseSession(session);
}

// A handler of two items for the document, 10000 words and none, and one word for page 0, with a
// clock that the tests set.
class AgeingItems : public Selection {
 protected:
  void SetUp() override {
    Selection::SetUp();
    reads_ = {};
    now_ = 1000;
    slow_ = false;
    static const std::u16string many = [] {
      std::u16string text;
      for (int i = 0; i < 10000; ++i) text += u"a ";
      return text;
    }();
    static const PDFindHandlerRec handler = {
        .size = sizeof handler,
        .name = "Ageing",
        .create_instance = [](PDFindSession, PDDoc doc, uint32_t) -> void* { return doc; },
        .get_item_count = [](void*, int32_t page) -> uint16_t { return page == -1 ? 2 : 1; },
        .get_item_text = [](void*, uint32_t, int32_t page, uint16_t item, const char16_t** text,
                            PDFindWordInfo*) -> uint32_t {
          if (page != -1) return *text = u"one", 6;
          ++reads_[item];
          now_ += slow_;
          *text = item == 0 ? many.data() : u"";
          return item == 0 ? static_cast<uint32_t>(2 * many.size()) : 0;
        }};
    PDFindSupportRegisterHandler(&handler);
    const PDFindItemSpec spec[] = {{KSAtomFromString("Ageing"), 0}};
    session_ = PDFindSupportCreateSession(doc_, nullptr, 0, spec, 1);
    session_->cache.SetClock([] { return now_; });
  }
  void TearDown() override { PDFindSupportReleaseSession(session_); }

  // Acquires page 0's word and lets it go at once, every 200 ticks up to `until`.
  void ReadPageZeroUntil(uint64_t until) {
    for (; now_ < until; now_ += 200) {
      PDFindItemsRelease(PDFindSessionAcquireItems(session_, 0, 0, kFindAll));
    }
  }

  static inline std::array<int, 2> reads_;
  static inline uint64_t now_;
  static inline bool slow_;  // a read of the document's items takes a tick
  PDFindSession session_ = nullptr;
};

// A record idle for 900 ticks goes, in a cache of 10000 words, at the next expiry pass; a pass runs
// only when a result leaves one of its records without holders.
TEST_F(AgeingItems, OnlyARecordLeftWithoutHoldersStartsAnExpiryPass) {
  PDFindItemsRelease(PDFindSessionAcquireItems(session_, -1, 0, 0));
  PDFindItems* kept = PDFindSessionAcquireItems(session_, 0, 0, kFindAll);
  now_ += 200;
  ReadPageZeroUntil(2200);
  PDFindItemsRelease(PDFindSessionAcquireItems(session_, -1, 0, 0));
  EXPECT_EQ(reads_[0], 1);
  PDFindItemsRelease(kept);
}

// An item without words is not held by a result that holds the words of the others.
TEST_F(AgeingItems, AResultDoesNotHoldARecordWithoutWords) {
  PDFindItems* all = PDFindSessionAcquireItems(session_, -1, 0, kFindAll);
  ASSERT_EQ(PDFindItemsGetWordCount(all), 10000u);
  ReadPageZeroUntil(2200);
  EXPECT_EQ(PDFindSessionAcquireItems(session_, -1, 0, 1), nullptr);
  EXPECT_EQ(reads_, (std::array<int, 2>{1, 2}));
  PDFindItemsRelease(all);
}

// A handler that the session does not have asks for nothing, and the page last read stays so.
TEST_F(AgeingItems, AHandlerTheSessionLacksLeavesTheLastPageAsItWas) {
  PDFindItemsRelease(PDFindSessionAcquireItems(session_, -1, 0, 0));
  EXPECT_EQ(PDFindSessionAcquireItems(session_, 0, 9, kFindAll), nullptr);
  EXPECT_EQ(session_->cache.last_page, -1);
}

// A record that a prefetch makes and reads whole in time it holds as one it found, until it lets
// go; one it reads whole too late no one holds, and a record that was never released has no age
// to keep it by.
TEST_F(AgeingItems, APrefetchHoldsWhatItReadWholeInTime) {
  EXPECT_TRUE(PDFindSessionPrefetch(session_, -1, 0, 0, 1000));
  ReadPageZeroUntil(2200);
  PDFindItemsRelease(PDFindSessionAcquireItems(session_, -1, 0, 0));
  EXPECT_EQ(reads_[0], 1);
  PDFindSessionReleasePrefetch(session_);

  PDFindSupportReleaseSession(session_);
  const PDFindItemSpec spec[] = {{KSAtomFromString("Ageing"), 0}};
  session_ = PDFindSupportCreateSession(doc_, nullptr, 0, spec, 1);
  session_->cache.SetClock([] { return now_; });
  reads_ = {}, slow_ = true;
  EXPECT_FALSE(PDFindSessionPrefetch(session_, -1, 0, 0, 0));
  ReadPageZeroUntil(now_ + 200);
  PDFindItemsRelease(PDFindSessionAcquireItems(session_, -1, 0, 0));
  EXPECT_EQ(reads_[0], 2);
}

// An expiry pass goes in the order of pages, handlers and items, taking each record's words off
// the count as it frees it; a record counts once it is read whole.
TEST(ItemCacheTest, AnExpiryPassGoesInOrderAndCountsWhatIsReadWhole) {
  static uint64_t now;
  const auto record_of = [](ItemCache& cache, int32_t page, uint16_t items, size_t read) {
    ItemRecord& record = cache.Add({page, 0, kFindAll}, items);
    record.words.resize(6000);
    for (size_t i = 0; i < read; ++i) record.starts.push_back(6000);
  };
  const auto pass_until = [](ItemCache& cache, uint64_t until) {
    for (; now <= until; now += 250) cache.Expire();
  };
  {
    now = 1000;
    ItemCache cache;
    cache.SetClock([] { return now; });
    cache.last_page = 7;
    record_of(cache, 0, 1, 1);   // made first
    record_of(cache, -1, 1, 1);  // but first in order
    pass_until(cache, 2250);
    EXPECT_EQ(cache.Find({-1, 0, 0}), nullptr);
    EXPECT_NE(cache.Find({0, 0, 0}), nullptr);
  }
  {
    now = 1000;
    ItemCache cache;
    cache.SetClock([] { return now; });
    cache.last_page = 7;
    record_of(cache, 0, 1, 1);
    record_of(cache, 1, 2, 1);  // half read: its words do not count yet
    pass_until(cache, 2250);
    EXPECT_NE(cache.Find({0, 0, 0}), nullptr);
  }
}

// A prefetch first reads on what the last one left half read, also when what it asks for now is
// nothing it can read.
TEST_F(Selection, APrefetchOfNothingStillReadsOnWhatWasLeftHalfRead) {
  static int reads;
  static uint64_t now;
  reads = 0, now = 1000;
  const PDFindHandlerRec handler = {
      .size = sizeof handler,
      .name = "Slow",
      .create_instance = [](PDFindSession, PDDoc doc, uint32_t) -> void* { return doc; },
      .get_item_count = [](void*, int32_t page) -> uint16_t { return page == -1 ? 5 : 0; },
      .enum_item_words = [](void*, uint32_t, int32_t, uint16_t, PDFindWordProc, void*) -> KSBool {
        ++reads, ++now;
        return true;
      }};
  PDFindSupportRegisterHandler(&handler);
  const PDFindItemSpec spec[] = {{KSAtomFromString("Slow"), 0}};
  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, spec, 1);
  session->cache.SetClock([] { return now; });
  EXPECT_FALSE(PDFindSessionPrefetch(session, -1, 0, kFindAll, 0));
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(PDFindSessionPrefetch(session, 3, 0, kFindAll, 1000));
  EXPECT_EQ(reads, 5);
  PDFindSupportReleaseSession(session);
}

// A prefetch that runs out of time leaves its record half read. When the handler then gives up on
// the next item, the record is dropped and read anew, so that a handler that fails once costs
// the search nothing, also once the prefetch has let go of it. The next prefetch reads it on first.
class FlakyItems : public Selection {
 protected:
  void SetUp() override {
    Selection::SetUp();
    reads_ = 0, fails_ = false, now_ = 1000;
    static const PDFindHandlerRec handler = {
        .size = sizeof handler,
        .name = "Flaky",
        .create_instance = [](PDFindSession, PDDoc doc, uint32_t) -> void* { return doc; },
        .get_item_count = [](void*, int32_t page) -> uint16_t { return page == -1 ? 5 : 0; },
        .enum_item_words = [](void*, uint32_t, int32_t, uint16_t item, PDFindWordProc,
                              void*) -> KSBool {
          ++reads_, ++now_;
          return !(item == 1 && std::exchange(fails_, false));
        }};
    PDFindSupportRegisterHandler(&handler);
    const PDFindItemSpec spec[] = {{KSAtomFromString("Flaky"), 0}};
    session_ = PDFindSupportCreateSession(doc_, nullptr, 0, spec, 1);
    session_->cache.SetClock([] { return now_; });
  }
  void TearDown() override {
    PDFindSupportReleaseSession(session_);
    Selection::TearDown();
  }

  static inline int reads_;
  static inline bool fails_;
  static inline uint64_t now_;
  PDFindSession session_ = nullptr;
};

// A record that a prefetch makes it holds until the record is read whole: letting go of the
// prefetch's holds leaves it held, and once it is read it can age.
TEST_F(FlakyItems, APrefetchHoldsWhatItMakesUntilItIsReadWhole) {
  const auto holders = [&] { return session_->cache.Find({-1, 0, kFindAll})->holders; };
  EXPECT_FALSE(PDFindSessionPrefetch(session_, -1, 0, kFindAll, 0));
  PDFindSessionReleasePrefetch(session_);
  EXPECT_EQ(holders(), 1u);
  EXPECT_TRUE(PDFindSessionPrefetch(session_, 0, 0, kFindAll, 1000));
  EXPECT_EQ(reads_, 5);
  EXPECT_EQ(holders(), 0u);
}

// A search that reads a pending record whole leaves it to the next prefetch to let go of.
TEST_F(FlakyItems, OnlyAPrefetchLetsGoOfWhatItLeftPending) {
  const auto holders = [&] { return session_->cache.Find({-1, 0, kFindAll})->holders; };
  EXPECT_FALSE(PDFindSessionPrefetch(session_, -1, 0, kFindAll, 0));
  EXPECT_EQ(PDFindSessionAcquireItems(session_, -1, 0, kFindAll), nullptr);  // no words
  EXPECT_EQ(reads_, 5);
  EXPECT_EQ(holders(), 1u);
  EXPECT_TRUE(PDFindSessionPrefetch(session_, 0, 0, kFindAll, 1000));
  EXPECT_EQ(reads_, 5);
  EXPECT_EQ(holders(), 0u);
}

TEST_F(FlakyItems, AHalfReadRecordThatFailsIsReadAgain) {
  for (const bool released : {false, true}) {
    reads_ = 0;
    PDFindSupportReleaseSession(session_);
    const PDFindItemSpec spec[] = {{KSAtomFromString("Flaky"), 0}};
    session_ = PDFindSupportCreateSession(doc_, nullptr, 0, spec, 1);
    session_->cache.SetClock([] { return now_; });
    EXPECT_FALSE(PDFindSessionPrefetch(session_, -1, 0, kFindAll, 0));
    EXPECT_EQ(reads_, 1);
    if (released) PDFindSessionReleasePrefetch(session_);
    fails_ = true;
    EXPECT_EQ(PDFindSessionAcquireItems(session_, -1, 0, kFindAll), nullptr) << released;
    EXPECT_EQ(reads_, 7) << released;
  }
}

TEST_F(FlakyItems, APrefetchFirstReadsOnWhatTheLastLeftHalfRead) {
  EXPECT_FALSE(PDFindSessionPrefetch(session_, -1, 0, kFindAll, 0));
  EXPECT_EQ(reads_, 1);
  // Page 0 has no items; the record of the document's is read on before it.
  EXPECT_TRUE(PDFindSessionPrefetch(session_, 0, 0, kFindAll, 1000));
  EXPECT_EQ(reads_, 5);
  EXPECT_TRUE(PDFindSessionPrefetch(session_, -1, 0, kFindAll, 1000));
  EXPECT_EQ(reads_, 5);
}

TEST_F(Selection, FindSessionsRefuseWhatTheyCannotUse) {
  const uint16_t handlers = PDFindSupportGetHandlers(nullptr);
  PDFindHandlerRec short_record = {.size = 16, .name = "Short"};
  PDFindSupportRegisterHandler(&short_record);
  const PDFindHandlerRec unnamed = {.size = sizeof unnamed, .name = ""};
  PDFindSupportRegisterHandler(&unnamed);
  EXPECT_EQ(PDFindSupportGetHandlers(nullptr), handlers);
  short_record.size = 17;
  PDFindSupportRegisterHandler(&short_record);
  PDFindSupportRegisterHandler(&short_record);  // the same name: replaced
  EXPECT_EQ(PDFindSupportGetHandlers(nullptr), handlers + 1);

  const PDFindItemSpec missing[] = {{KSAtomFromString("Missing"), 0}};
  EXPECT_RAISES(kErrBadParameter, PDFindSupportCreateSession(nullptr, nullptr, 0, nullptr, 0));
  EXPECT_RAISES(kErrBadParameter, PDFindSupportCreateSession(doc_, nullptr, 0, missing, 0));
  EXPECT_RAISES(kErrBadParameter,
                PDFindSupportCreateSession(doc_, PDDocGetWordFinderHost(doc_, 3), 0, nullptr, 0));
  const PDWordFinder early = PDDocCreateWordFinderEx(doc_, 2, true, nullptr);
  EXPECT_RAISES(kErrBadParameter, PDFindSupportCreateSession(doc_, early, 0, nullptr, 0));
  PDWordFinderDestroy(early);

  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, missing, 1);
  EXPECT_EQ(PDFindSessionGetItemCount(session, 0, 0), 0);
  EXPECT_EQ(PDFindSessionGetItemCount(session, -1, 0), 0);
  EXPECT_EQ(PDFindSessionFindItem(session, KSAtomFromString("Text")), 65535);
  EXPECT_EQ(PDFindSessionFindItem(session, missing[0].name), 0);
  // An item without a handler takes no zero-length hit.
  PDFindHitList* list = PDFindHitListNew();
  PDFindHitListAdd(list, 0, 0, 0, 3, 0, session);
  EXPECT_EQ(list->page, -2);
  PDFindHitListFree(list);
  PDFindSupportReleaseSession(session);
}

// A handler that makes no instance for a session stays bound to it, but none of its procedures is
// called and it answers as a handler of version 0. Its record still decides what a zero-length hit
// is: from version 3 on, the empty hit at that offset.
TEST_F(Selection, AHandlerWithoutAnInstanceKeepsItsRecord) {
  static int calls;
  calls = 0;
  const PDFindHandlerRec handler = {
      .size = sizeof handler,
      .name = "Idle",
      .version = 5,
      .create_instance = [](PDFindSession, PDDoc, uint32_t) -> void* { return nullptr; },
      .destroy_instance = [](void*) { ++calls; },
      .get_item_count = [](void*, int32_t) -> uint16_t { return ++calls, 1; },
      .free_object = [](void*, void*, KSAtom) -> KSBool { return ++calls, true; },
      .check_changed = [](void*) -> KSBool { return ++calls, true; }};
  PDFindSupportRegisterHandler(&handler);
  const PDFindItemSpec idle[] = {{KSAtomFromString("Idle"), 0}};
  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, idle, 1);
  EXPECT_EQ(PDFindSessionGetHandlerVersion(session, 0), 0);
  EXPECT_EQ(PDFindSessionGetItemCount(session, 0, 0), 0);
  PDFindHitList* list = PDFindHitListNew();
  PDFindHitListAdd(list, 0, 0, 0, 7, 0, session);
  EXPECT_EQ(list->page, 0);
  EXPECT_EQ(list->first, 7);
  EXPECT_EQ(list->last, 6);
  EXPECT_EQ(list->next, nullptr);
  PDFindHitListFree(list);
  EXPECT_FALSE(PDFindSessionCheckHandlers(session, kFindAll));
  EXPECT_EQ(PDFindSessionAcquireItems(session, 0, 0, 0), nullptr);
  PDFindSessionFreeObject(session, &calls, KSAtomNull);
  PDFindSupportReleaseSession(session);
  EXPECT_EQ(calls, 0);
}

TEST_F(Selection, TheTextHandlerServesOneItemAPageAndSelectionsOfItsHits) {
  const PDFindHandlerRec* text = FindHandler(KSAtomFromString("Text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->size, 128u);
  EXPECT_EQ(text->kind_flags, 1u);
  EXPECT_TRUE(text->is_default);
  EXPECT_EQ(text->version, 2);
  EXPECT_EQ(text->get_item_text, nullptr);

  const PDFindSession session = PDFindSupportCreateSession(doc_, nullptr, 0, nullptr, 0);
  const PDFindItemSpec* items;
  const uint16_t count = PDFindSessionGetItems(session, &items);
  const uint16_t index = PDFindSessionFindItem(session, KSAtomFromString("Text"));
  ASSERT_LT(index, count);
  void* const instance = text->create_instance(session, doc_, 0);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(text->get_item_count(instance, 0), 1);
  EXPECT_EQ(text->get_item_count(instance, 1), 0);
  EXPECT_EQ(text->get_item_count(instance, -1), 0);
  EXPECT_TRUE(text->is_item_visible(instance, 0, 0, 0, nullptr));
  EXPECT_TRUE(text->is_item_visible(instance, 5, 0, 7, nullptr));

  KSAtom kind = 0;
  const PDFindHitRange skipped[] = {{0, 1, 0, 2}};
  EXPECT_EQ(text->make_object_from_hits(instance, skipped, 1, &kind), nullptr);
  EXPECT_EQ(kind, KSAtomFromString("Text"));
  EXPECT_EQ(text->make_object_from_hits(instance, skipped, 0, nullptr), nullptr);
  const PDFindHitRange hits[] = {{0, 0, 0, 2}, {0, 1, 4, 6}, {0, 0, 8, 9}};
  void* const object = text->make_object_from_hits(instance, hits, 3, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(PDTextSelectGetRangeCount(static_cast<PDTextSelect>(object)), 2);
  EXPECT_FALSE(text->free_object(instance, object, KSAtomFromString("Other")));
  EXPECT_TRUE(text->free_object(instance, object, kind));
  text->destroy_instance(instance);
  PDFindSupportReleaseSession(session);
}

// A plug-in walks the list from its head: page -2 while it is empty, then the first hit and on.
TEST_F(Selection, HitsThatTouchJoinInTheListThatPlugInsWalk) {
  PDFindHitList* list = PDFindHitListNew();
  EXPECT_EQ(list->page, -2);
  EXPECT_EQ(list->next, nullptr);
  PDFindHitListAdd(list, 2, 0, 0, 10, 3, nullptr);
  PDFindHitListAdd(list, 2, 0, 0, 13, 2, nullptr);
  PDFindHitListAdd(list, 2, 0, 0, 5, 5, nullptr);
  PDFindHitListAdd(list, 2, 0, 1, 20, 1, nullptr);
  PDFindHitListAdd(list, 2, 0, 0, 20, 1, nullptr);
  struct Node {
    int32_t page;
    uint16_t item, first, last;
    bool operator==(const Node&) const = default;
  };
  std::vector<Node> nodes;
  for (const PDFindHit* hit = list; hit; hit = hit->next) {
    nodes.push_back({hit->page, hit->item, hit->first, hit->last});
  }
  EXPECT_EQ(nodes, (std::vector<Node>{{2, 0, 5, 14}, {2, 1, 20, 20}, {2, 0, 20, 20}}));
  PDFindHitListFree(list);
}

}  // namespace
}  // namespace zolf::test
