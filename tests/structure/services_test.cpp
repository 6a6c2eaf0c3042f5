#include <algorithm>
#include <cmath>
#include <random>

#include "structure/fixtures.h"
#include "structure/per_page_cache.h"
#include "structure/point_set.h"

namespace zolf::test {
namespace {

void CountDestruction(void* count) { ++*static_cast<int*>(count); }

TEST_F(StructureTest, PageCacheDropsTheOldestAndWhatIsClosed) {
  const PDDoc doc = Open(FlatPdf(3));
  CPerPageCache* cache = PDPerPageCacheNew(2);
  int destroyed[3] = {};
  for (int32_t page = 0; page < 3; ++page) {
    const PDPerPageCacheEntryRec entry = {CountDestruction, &destroyed[page]};
    PDPerPageCacheAdd(cache, doc, page, &entry);
    EXPECT_EQ(PDPerPageCacheLookup(cache, doc, 0, nullptr), page < 2);
  }
  EXPECT_EQ(destroyed[0] - destroyed[1], 1);
  PDDocClose(doc);
  EXPECT_EQ(destroyed[1] + destroyed[2], 2);
  PDPerPageCacheDestroy(cache);
}

TEST_F(StructureTest, PageCacheStartsAfreshAtItsCeilingOfAdds) {
  const PDDoc doc = Open(FlatPdf(4));
  CPerPageCache* cache = NewPerPageCache(8, 3);
  int destroyed[4] = {};
  const auto add = [&](int32_t page) {
    const PDPerPageCacheEntryRec entry = {CountDestruction, &destroyed[page]};
    PDPerPageCacheAdd(cache, doc, page, &entry);
  };
  for (int32_t page = 0; page < 3; ++page) add(page);
  // The same data again is no add, so it neither counts nor flushes.
  add(2);
  EXPECT_EQ(destroyed[2], 0);
  EXPECT_TRUE(PDPerPageCacheLookup(cache, doc, 0, nullptr));
  add(3);
  for (int32_t page = 0; page < 3; ++page) {
    EXPECT_FALSE(PDPerPageCacheLookup(cache, doc, page, nullptr)) << page;
    EXPECT_EQ(destroyed[page], 1) << page;
  }
  EXPECT_TRUE(PDPerPageCacheLookup(cache, doc, 3, nullptr));
  PDPerPageCacheDestroy(cache);
  EXPECT_EQ(destroyed[3], 1);
}

TEST(PointSetTest, FindsWhatAFullSearchFinds) {
  std::minstd_rand random;
  const auto any_point = [&] {
    return KSFixedPoint{static_cast<KSFixed>(random() % 999), static_cast<KSFixed>(random() % 99)};
  };
  int destroyed = 0;
  std::vector<PDPointDataRec> records(300);
  for (PDPointDataRec& record : records) record = {any_point(), CountDestruction, &destroyed};
  CPointDataSet* set = PDPointDataSetNew(records.data(), records.size());
  for (int query = 0; query < 200; ++query) {
    const KSFixedPoint at = any_point();
    const auto distance = [&](const PDPointDataRec& record) {
      return std::hypot(record.point.h - at.h, record.point.v - at.v);
    };
    double least = INFINITY;
    for (const PDPointDataRec& record : records) least = std::min(least, distance(record));
    EXPECT_DOUBLE_EQ(distance(PDPointDataSetFindNearest(set, at)), least);
  }
  PDPointDataSetDestroy(set);
  EXPECT_EQ(destroyed, 300);
}

TEST(PointSetTest, OfEquallyNearPointsTheNearSideOfTheSplitWins) {
  // Nine points on a line split at x = 5 into cells of four and five; (4, 0) lies in the lower
  // cell, whose point 3 is as near as point 5, stored first, on the other side.
  int destroyed = 0;
  std::vector<PDPointDataRec> records;
  for (const int x : {5, 0, 1, 2, 3, 6, 7, 8, 9}) {
    records.push_back({{x << 16, 0}, CountDestruction, &destroyed});
  }
  CPointDataSet* set = PDPointDataSetNew(records.data(), records.size());
  EXPECT_EQ(PDPointDataSetFindNearest(set, {4 << 16, 0}).point.h, 3 << 16);
  EXPECT_EQ(PDPointDataSetFindNearest(set, {6 << 16, 0}).point.h, 6 << 16);
  // A position far outside every cell still finds its nearest point.
  EXPECT_EQ(PDPointDataSetFindNearest(set, {-30000 << 16, 20000 << 16}).point.h, 0);
  PDPointDataSetDestroy(set);
  EXPECT_EQ(destroyed, 9);
}

}  // namespace
}  // namespace zolf::test
