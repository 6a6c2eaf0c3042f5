// Sorting fixed-size records in place, and finding one in a sorted array.

#include "runtime/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace zolf {
namespace {

// Both counting comparators add to this one counter, so a test sets it to zero before the calls
// whose comparisons it checks.
int comparisons = 0;

// The sign of the difference gives the order. The subtraction cannot overflow for the small values
// used here, but it could for values far apart.
int32_t ByValue(const void* a, const void* b) {
  ++comparisons;
  return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b);
}

// A difference that only the high 16 bits carry: every pair is equal.
int32_t InHighBits(const void* a, const void* b) {
  ++comparisons;
  // For 3 and 1 the result is 2 * 0x10000 = 0x20000, whose low 16 bits are zero. The case {3, 1,
  // 2} therefore expects its order unchanged.
  return (*static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b)) * 0x10000;
}

TEST(RecordSortTest, SmallAndOrderedArraysCostOneLookAtEachPair) {
  struct Case {
    std::vector<int32_t> values;
    KSRecordCompareProc compare;
    // Input already in order costs one comparison for each neighbouring pair, so five values
    // expect 4.
    int comparisons;
    std::vector<int32_t> sorted;
  };
  const Case cases[] = {
      {{}, ByValue, 0, {}},
      {{7}, ByValue, 0, {7}},
      {{1, 2}, ByValue, 1, {1, 2}},
      {{2, 1}, ByValue, 1, {1, 2}},
      {{1, 2, 2, 5, 9}, ByValue, 4, {1, 2, 2, 5, 9}},
      {{3, 1, 2}, InHighBits, 2, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> values = c.values;
    comparisons = 0;
    KSSortRecords(values.data(), static_cast<int16_t>(values.size()), sizeof(int32_t), c.compare);
    EXPECT_EQ(comparisons, c.comparisons) << c.values.size();
    EXPECT_EQ(values, c.sorted) << c.values.size();
  }
}

struct Twelve {
  uint32_t key;
  float payload;
  uint32_t serial;
};

// Comparing instead of subtracting gives the right sign for any two unsigned keys, however far
// apart.
int32_t ByKey(const void* a, const void* b) {
  const uint32_t x = static_cast<const Twelve*>(a)->key, y = static_cast<const Twelve*>(b)->key;
  return x < y ? -1 : x > y ? 1 : 0;
}

TEST(RecordSortTest, RecordsOfAnySizeAndPointersEndInOrderWithTheirContents) {
  static_assert(sizeof(Twelve) == 12);
  std::mt19937 random(17);
  // 32767 is the largest count that the int16_t parameter can carry.
  for (const int count : {3, 4, 5, 100, 1000, 32767}) {
    std::vector<Twelve> records(count);
    for (int i = 0; i < count; ++i) {
      // Keys run from 0 to 49, so 100 records or more must contain duplicates. Payload and serial
      // hold the same number, which shows later whether a record's bytes stayed together.
      records[i] = {static_cast<uint32_t>(random() % 50), static_cast<float>(i),
                    static_cast<uint32_t>(i)};
    }
    KSSortRecords(records.data(), static_cast<int16_t>(count), sizeof(Twelve), ByKey);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const Twelve& a, const Twelve& b) { return a.key < b.key; }));
    for (const Twelve& record : records)
      EXPECT_EQ(record.payload, static_cast<float>(record.serial));

    // These point into the records, which must stay where they are from here on. They start out in
    // key order, hence the shuffle.
    std::vector<const Twelve*> pointers;
    for (const Twelve& record : records) pointers.push_back(&record);
    std::shuffle(pointers.begin(), pointers.end(), random);
    // The comparator receives addresses of array elements, which are themselves pointers, so it
    // dereferences once more before comparing keys.
    KSSortPointers(pointers.data(), static_cast<int16_t>(count), sizeof(void*),
                   [](const void* a, const void* b) {
                     return ByKey(*static_cast<const Twelve* const*>(a),
                                  *static_cast<const Twelve* const*>(b));
                   });
    EXPECT_TRUE(std::is_sorted(pointers.begin(), pointers.end(),
                               [](const Twelve* a, const Twelve* b) { return a->key < b->key; }));
  }
}

TEST(RecordSortTest, TheSearchHalvesUntilItMeetsAnEqualRecord) {
  const std::vector<int32_t> values = {1, 2, 2, 2, 3, 8};
  const int32_t two = 2, five = 5, eight = 8;
  comparisons = 0;
  EXPECT_EQ(KSBinarySearchRecords(&two, values.data(), 0, sizeof(int32_t), ByValue), nullptr);
  EXPECT_EQ(comparisons, 0);
  // Indexes 1 to 3 all hold 2. The expected hit is index 2, the midpoint (0 + 5) / 2, not the
  // first equal record.
  EXPECT_EQ(KSBinarySearchRecords(&two, values.data(), 6, sizeof(int32_t), ByValue), &values[2]);
  EXPECT_EQ(KSBinarySearchRecords(&eight, values.data(), 6, sizeof(int32_t), ByValue), &values[5]);
  EXPECT_EQ(KSBinarySearchRecords(&five, values.data(), 6, sizeof(int32_t), ByValue), nullptr);
}

}  // namespace
}  // namespace zolf
