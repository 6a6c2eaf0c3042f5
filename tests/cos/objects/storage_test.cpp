#include <algorithm>
#include <random>
#include <vector>

#include "cos/new_document.h"
#include "cos/objects/body_access.h"
#include "cos/objects/body_cache.h"
#include "cos/objects/document_access.h"
#include "io/files/file.h"
#include "support/files.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

namespace zolf::test {
namespace {

using CosStorage = NewDocument;

constexpr uint32_t kMiB = 1024 * 1024;

// What trims weigh: the records themselves stay in memory.
uint64_t Contents(CosDoc doc) { return doc->storage_used; }

uint32_t ThreadUsed() {
  uint32_t used = 0;
  CosGetStorageFigures(&used, nullptr, nullptr);
  return used;
}

uint32_t Limit() {
  uint32_t limit = 0;
  CosGetStorageFigures(nullptr, &limit, nullptr);
  return limit;
}

TEST_F(CosStorage, SlotsGoRoundUntilTheTableIsFull) {
  CosDoc closed = CosDocCreate(0);
  const CosObj stale = CosDocGetRoot(closed);
  CosDocClose(closed);
  EXPECT_EQ(CosDocCreate(0)->slot, 2);
  EXPECT_EQ(CosObjGetDoc(stale), nullptr);
  EXPECT_EQ(Limit(), 60 * kMiB);
  for (int open = 2; open < 4096; ++open) CosDocCreate(0);
  EXPECT_EQ(Limit(), 512 * kMiB);
  EXPECT_RAISES(kErrDocTableFull, CosDocCreate(0));
}

TEST_F(CosStorage, ClosingADocumentTrimsWhatNoLongerFits) {
  CosSetMaxDocStorage(0);
  CosDoc other = CosDocCreate(0);
  ASSERT_EQ(Limit(), 2 * kMiB);
  const std::string text(1000, 'x');
  while (Contents(doc) < 3 * kMiB / 2) IndirectDict({{atoms::T, Str(text)}});
  const uint64_t before = Contents(doc);
  CosDocClose(other);
  // Now over its limit of 1 MiB, the document is trimmed to two thirds of the contents it counted.
  EXPECT_LE(Contents(doc), before / 3 * 2);
  EXPECT_LT(Contents(doc), before / 3 * 2 + 2000);
  CosSetMaxDocStorage(30 * kMiB);
}

// Each record in memory counts, 112 bytes for a direct object and 120 for an indirect one, beside
// its contents, in its document's figure and in the thread's.
TEST_F(CosStorage, RecordsCountWhileTheyLive) {
  CosDoc other = CosDocCreate(0);
  const uint32_t doc_before = CosDocGetStorageUsed(doc);
  const uint32_t other_before = CosDocGetStorageUsed(other);
  const uint32_t thread_before = ThreadUsed();
  std::vector<CosObj> numbers;
  for (int i = 0; i < 1000; ++i) numbers.push_back(CosNewInteger(doc, true, i));
  CosNewArray(other, false, 0);
  CosNewString(other, false, "four", 4);
  EXPECT_EQ(CosDocGetStorageUsed(doc) - doc_before, 120'000u);
  EXPECT_EQ(CosDocGetStorageUsed(other) - other_before, 112u * 2 + 4);
  EXPECT_EQ(ThreadUsed() - thread_before, 120'000u + 112 * 2 + 4);
  for (const CosObj number : numbers) CosObjDestroy(number);
  EXPECT_EQ(CosDocGetStorageUsed(doc), doc_before);
  CosDocClose(other);
  EXPECT_EQ(ThreadUsed(), thread_before - other_before);
}

TEST_F(CosStorage, SharesAndTotalsStayWithinTheirBounds) {
  uint32_t total = 0;
  CosSetMaxDocStorage(-1);
  EXPECT_EQ(Limit(), 30 * kMiB);
  CosSetMaxDocStorage(INT32_MAX);
  EXPECT_EQ(Limit(), 512 * kMiB);
  CosSetMaxTotalStorage(1);
  CosGetStorageFigures(nullptr, nullptr, &total);
  EXPECT_EQ(total, 256 * kMiB);
  EXPECT_EQ(Limit(), 256 * kMiB);
  CosSetMaxTotalStorage(UINT32_MAX);
  CosGetStorageFigures(nullptr, nullptr, &total);
  EXPECT_EQ(total, 1024 * kMiB);
  EXPECT_EQ(Limit(), 512 * kMiB);
  CosSetMaxTotalStorage(512 * kMiB);
  CosSetMaxDocStorage(30 * kMiB);
}

TEST_F(CosStorage, ManyObjectsUnderASmallLimitAgreeWithAModel) {
  struct Model {
    CosDict dict;
    std::string title;
    std::vector<int> numbers;
  };
  CosSetMaxDocStorage(0);
  ASSERT_EQ(Limit(), kMiB);
  const CosObj lent = Str("bytes that were handed out");
  const char* lent_bytes = CosStringValue(lent, nullptr);
  const CosDict index = IndirectDict();

  std::mt19937 random(1);
  std::vector<Model> models;
  uint64_t peak = 0;
  for (int i = 0; i < 200'000; ++i) {
    const std::string title(random() % 40, static_cast<char>('a' + i % 26));
    const CosDict dict = IndirectDict({{atoms::T, Str(title)}, {atoms::K, Array()}});
    models.push_back({dict, title, {}});
    if (i % 1000 == 0) index.Put(std::string_view(std::to_string(i)), dict);

    Model& model = models[random() % models.size()];
    if (random() % 16 == 0) {
      CosObjDestroy(model.dict);
      model = {IndirectDict({{atoms::T, Str("")}, {atoms::K, Array()}}), "", {}};
    }
    model.numbers.push_back(i);
    model.dict.FindArray(atoms::K).Append(Int(i));
    model.dict.SetWeak(atoms::T, model.numbers.size() % 2);
    peak = std::max(peak, Contents(doc));
  }

  for (const Model& model : models) {
    ASSERT_EQ(HeldBody(model.dict.Get(atoms::T))->bytes(), model.title);
    ASSERT_EQ(model.dict.IsWeak(atoms::T), model.numbers.size() % 2);
    std::vector<int> numbers;
    for (const CosValue number : model.dict.FindArray(atoms::K)) numbers.push_back(*number.AsInt());
    ASSERT_EQ(numbers, model.numbers);
    peak = std::max(peak, Contents(doc));
  }
  EXPECT_EQ(index.Get("199000").IsIndirect(), true);
  EXPECT_EQ(CosStringValue(lent, nullptr), lent_bytes);
  EXPECT_LT(peak, 2 * kMiB);

  CosDocClose(doc);
  EXPECT_EQ(CosGetGlobals().storage_used, 0u);
}

// A document keeps its last 64 bodies that could leave, whatever their size, and sends the others
// away.
TEST_F(CosStorage, AFewBodiesAreAlwaysKept) {
  CosDoc fresh = CosDocCreate(0);
  std::vector<CosValue> strings = {CosValue(CosDocGetRoot(fresh))};  // the catalog is one
  const auto cached = [&] {
    return std::count_if(strings.begin(), strings.end(),
                         [](CosValue string) { return FindRecord(string)->Has(CosBody::kCached); });
  };
  for (int i = 0; i < 63; ++i)
    strings.push_back(CosValue::NewString(fresh, std::string(1000, 'x')));
  CosPurgeAllStorage();
  EXPECT_EQ(cached(), 0);
  strings.push_back(CosValue::NewString(fresh, std::string(1000, 'x')));
  CosPurgeAllStorage();
  EXPECT_EQ(cached(), 1);
  CosDocClose(fresh);
}

// A trim stops with the body that brings the document down to two thirds of the contents it
// counted.
TEST_F(CosStorage, ATrimStopsAtTwoThirds) {
  CosDoc fresh = CosDocCreate(0);
  for (int i = 0; i < 400; ++i) CosValue::NewString(fresh, std::string(1000, 'x'));
  const uint64_t before = Contents(fresh);
  CosPurgeAllStorage();
  const uint64_t target = before / 3 * 2;
  EXPECT_LE(Contents(fresh), target);
  EXPECT_GT(Contents(fresh) + 1100, target);
  CosDocClose(fresh);
}

// Contents used since the last trim are the last to go, but they do go when nothing else is left.
TEST_F(CosStorage, ATrimReachesTwoThirdsWhenAllContentsWereUsedLately) {
  CosDoc fresh = CosDocCreate(0);
  std::vector<CosDict> dicts;
  for (int i = 0; i < 400; ++i) {
    dicts.push_back(CosDict::New(fresh, CosKind::kIndirect));
    for (int key = 0; key < 50; ++key) dicts.back().PutInt(("K" + std::to_string(key)).c_str(), i);
  }
  for (int i = 0; i < 400; ++i) EXPECT_EQ(dicts[i].FindInt("K7"), i);
  const uint64_t before = Contents(fresh);
  CosPurgeAllStorage();
  EXPECT_LE(Contents(fresh), before / 3 * 2);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(dicts[i].FindInt("K49"), i);
  CosDocClose(fresh);
}

// A trim ends about half a second after it began, and the next growth goes on with it.
TEST_F(CosStorage, ATrimStopsAtItsDeadlineAndGoesOnWithTheNextGrowth) {
  // Each reading is half a second after the one before.
  BodyCache::Of(doc).SetClock(+[] {
    static uint64_t now = 0;
    return now += 30;
  });
  std::vector<CosValue> strings;
  const auto cached = [&] {
    return std::count_if(strings.begin(), strings.end(),
                         [](CosValue string) { return FindRecord(string)->Has(CosBody::kCached); });
  };
  for (int i = 0; i < 1000; ++i) strings.push_back(Str(std::string(1000, 'x')));
  CosPurgeAllStorage();
  // The clock is read again after 100 records.
  EXPECT_GT(cached(), 50);
  EXPECT_LT(cached(), 100);

  CosSetMaxDocStorage(0);
  ASSERT_EQ(Limit(), kMiB);
  uint64_t peak = 0;
  for (int i = 0; i < 1000; ++i) {
    strings.push_back(Str(std::string(1000, 'x')));
    peak = std::max(peak, Contents(doc));
  }
  EXPECT_LE(peak, kMiB + 1000);
  CosSetMaxDocStorage(30 * kMiB);
}

TEST_F(CosStorage, ContentsLargerThanAPageComeBack) {
  const std::string bytes = std::string(100'000, 'x') + "end";
  const CosValue string = Str(bytes);
  for (int i = 0; i < 64; ++i) Str("kept");  // so that others may leave
  CosPurgeAllStorage();
  ASSERT_TRUE(FindRecord(string)->Has(CosBody::kCached));
  EXPECT_EQ(string.AsString(), bytes);
}

// A cache file cut short under the library's feet gives a range error, and the record survives.
TEST_F(CosStorage, ContentsMissingFromTheCacheFileAreOutOfRange) {
  const CosValue string = Str(std::string(50'000, 'c'));
  for (int i = 0; i < 64; ++i) Str("kept");  // so that others may leave
  CosPurgeAllStorage();
  ASSERT_TRUE(FindRecord(string)->Has(CosBody::kCached));
  KSFileFlush(CosDocGetCacheFile(doc));
  KSFileSetEOF(CosDocGetCacheFile(doc), 100);
  EXPECT_RAISES(kErrNumberOutOfRange, string.AsString());
  EXPECT_RAISES(kErrNumberOutOfRange, string.AsString());
  EXPECT_TRUE(FindRecord(string)->Has(CosBody::kCached));
}

// What leaves memory may be the decrypted contents of a protected document.
TEST_F(CosStorage, TheCacheFileHoldsNothingInTheClear) {
  const std::string bytes = "a secret of the document " + std::string(50'000, 's');
  const CosValue string = Str(bytes);
  for (int i = 0; i < 64; ++i) Str("kept");  // so that others may leave
  CosPurgeAllStorage();
  ASSERT_TRUE(FindRecord(string)->Has(CosBody::kCached));
  const PathName path = PathName::Of(CosDocGetCacheFile(doc));
  KSFileFlush(CosDocGetCacheFile(doc));
  char* const shown = KSFileSysDisplayStringFromPath(nullptr, path.GetKSPathName());
  const std::string stored = ReadFile(shown);
  KSfree(shown);
  EXPECT_GE(stored.size(), bytes.size());
  EXPECT_EQ(stored.find("a secret"), std::string::npos);
  EXPECT_EQ(string.AsString(), bytes);
}

}  // namespace
}  // namespace zolf::test
