/*
 * Exercises the growable array and the sorted lookup through a fixture that makes a context before
 * a test and afterwards frees the shared array first, the context last. Tests set an initial
 * capacity and an increment with FkArrayInit, grow the array by index or by count, and read back
 * count, capacity and contents. Refused calls show up as -1, or as a null context from the
 * handshake.
 */
#include "fontkit/array.h"

#include <gtest/gtest.h>

#include "fontkit/memory_streams.h"

namespace zolf {
namespace {

class FkArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = FkArrayContextNew(&memory_, kFkArrayVersion, kFkFigures); }
  void TearDown() override {
    FkArrayFree(&array_);
    FkArrayContextFree(context_);
  }
  FkMemCallbacks memory_ = FkLibraryMemory();
  FkArrayContext* context_ = nullptr;
  FkArray array_{};
};

TEST_F(FkArrayTest, HandshakeWantsTheVersionAndEveryFigure) {
  EXPECT_EQ(FkArrayContextNew(&memory_, kFkArrayVersion + 1, kFkFigures), nullptr);
  for (int i = 0; i < 6; ++i) {
    // A fresh copy with one of six consecutive figures changed, so a mismatch in that one alone
    // must fail the handshake.
    FkFigures figures = kFkFigures;
    (&figures.s1)[i] += 1;
    EXPECT_EQ(FkArrayContextNew(&memory_, kFkArrayVersion, figures), nullptr) << i;
  }
}

TEST_F(FkArrayTest, GrowsInWholeIncrements) {
  struct Case {
    int32_t initial, increment;
    int64_t index;
    int32_t capacity;
  };
  // Index 23 needs 24 elements: the initial 10 and three steps of 5 make 25. Index 9 still fits
  // the initial 10, while index 10 takes one step to 15.
  for (const Case& c : {Case{0, 8, 0, 8}, Case{0, 8, 8, 16}, Case{10, 5, 23, 25},
                        Case{10, 5, 9, 10}, Case{10, 5, 10, 15}}) {
    FkArray array{};
    FkArrayInit(context_, &array, c.initial, c.increment, 0);
    ASSERT_EQ(FkArrayGrow(&array, 4, c.index), 0);
    EXPECT_EQ(array.capacity, c.capacity) << c.initial << " " << c.increment << " " << c.index;
    FkArrayFree(&array);
  }
  FkArrayInit(context_, &array_, 0, 8, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FkArrayNext(&array_, 4), i);
  EXPECT_EQ(array_.capacity, 16);
}

TEST_F(FkArrayTest, NewElementsAreZeroBeforeTheInitProcedure) {
  FkArrayInit(context_, &array_, 2, 3, 0);
  // Static because a lambda used as a plain function pointer cannot capture a local; the value
  // outlives one run of the test, hence the reset.
  static int seen_nonzero;
  seen_nonzero = 0;
  array_.init = [](void*, int32_t count, void* first) {
    for (int i = 0; i < count; ++i) seen_nonzero += static_cast<int*>(first)[i] != 0;
    for (int i = 0; i < count; ++i) static_cast<int*>(first)[i] = 7;
  };
  ASSERT_EQ(FkArrayNext(&array_, sizeof(int)), 0);
  FkItem<int>(array_, 0) = 99;
  // Capacity goes from 2 to 5. The init procedure may see only the new room: run over element 0
  // again, it would count the 99 as nonzero and replace it with 7.
  ASSERT_EQ(FkArraySetCount(&array_, sizeof(int), 4), 0);
  EXPECT_EQ(seen_nonzero, 0);
  EXPECT_EQ(FkItem<int>(array_, 0), 99);
  EXPECT_EQ(FkItem<int>(array_, 3), 7);
  EXPECT_EQ(array_.capacity, 5);
}

TEST_F(FkArrayTest, RefusesWhatWouldOverflowAndKeepsTheArray) {
  FkArrayInit(context_, &array_, 4, 4, 0);
  ASSERT_EQ(FkArraySetCount(&array_, 8, 3), 0);
  void* before = array_.elements;
  EXPECT_EQ(FkArrayGrow(&array_, 8, int64_t{INT32_MAX} + 1), -1);
  EXPECT_EQ(FkArrayGrow(&array_, SIZE_MAX / 2, 1000), -1);
  // Three elements plus INT32_MAX more would pass the range of the count.
  EXPECT_EQ(FkArrayExtend(&array_, 8, INT32_MAX), -1);
  EXPECT_EQ(FkArraySetCount(&array_, 8, -1), -1);
  EXPECT_EQ(array_.elements, before);
  EXPECT_EQ(array_.count, 3);
  EXPECT_EQ(array_.capacity, 4);
  EXPECT_EQ(FkArrayExtend(&array_, 8, 2), 3);
  EXPECT_EQ(array_.count, 5);
}

TEST_F(FkArrayTest, InitKeepsOrForgetsStorage) {
  FkArrayInit(context_, &array_, 0, 4, 0);
  EXPECT_EQ(FkArraySetCount(&array_, 4, 0), 0);
  EXPECT_EQ(array_.capacity, 0);
  ASSERT_EQ(FkArrayNext(&array_, 4), 0);
  // A last argument of 1 keeps count and storage; with 0, as further down, the count starts again
  // from zero.
  FkArrayInit(context_, &array_, 0, 4, 1);
  EXPECT_EQ(array_.count, 1);
  EXPECT_EQ(array_.capacity, 4);
  FkArrayFree(&array_);
  FkArrayFree(&array_);
  FkArrayInit(context_, &array_, 0, 4, 0);
  EXPECT_EQ(array_.count, 0);
}

TEST_F(FkArrayTest, SortedLookupReportsMatchOrInsertionPoint) {
  const int values[] = {2, 4, 6, 8};
  auto compare = [](const void* key, const void* element, void*) {
    return *static_cast<const int*>(key) - *static_cast<const int*>(element);
  };
  struct Case {
    int key, found, position;
  };
  for (const Case& c : {Case{6, 1, 2}, Case{1, 0, 0}, Case{5, 0, 2}, Case{9, 0, 4}}) {
    int32_t position = -1;
    EXPECT_EQ(FkSortedLookup(&c.key, values, 4, sizeof(int), compare, &position, nullptr), c.found);
    EXPECT_EQ(position, c.position) << c.key;
  }
  // The key equals values[0], so with a count of zero a lookup that compared even one element
  // would report a match.
  int32_t position = -1;
  EXPECT_EQ(FkSortedLookup(&values[0], values, 0, sizeof(int), compare, &position, nullptr), 0);
  EXPECT_EQ(position, 0);
}

}  // namespace
}  // namespace zolf
