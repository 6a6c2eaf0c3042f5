// The inline vector: values kept in itself up to its room, then in a block, and ranges taken from
// its own values.

#include "runtime/inline_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace zolf {
namespace {

using Small = InlineVector<uint32_t, 4>;

std::vector<uint32_t> Values(const Small& v) { return {v.begin(), v.end()}; }

Small Counting(uint32_t count) {
  std::vector<uint32_t> values(count);
  std::iota(values.begin(), values.end(), 1u);
  Small v;
  v.assign(values.begin(), values.end());
  return v;
}

TEST(InlineVectorTest, GrowsPastItsRoomKeepingTheValues) {
  Small v;
  for (uint32_t i = 1; i <= 9; ++i) v.push_back(i);
  EXPECT_EQ(Values(v), Values(Counting(9)));
  v.resize(11);
  EXPECT_EQ(v[9], 0u);
  EXPECT_EQ(v[10], 0u);
  v.resize(2);
  EXPECT_EQ(Values(v), (std::vector<uint32_t>{1, 2}));
  v = {};
  EXPECT_TRUE(v.empty());
}

TEST(InlineVectorTest, CopiesAndMovesInsideAndInABlock) {
  for (const uint32_t count : {3u, 4u, 5u, 40u}) {
    const Small source = Counting(count);
    Small copy = source;
    EXPECT_EQ(Values(copy), Values(source)) << count;
    Small moved = std::move(copy);
    EXPECT_EQ(Values(moved), Values(source)) << count;
    EXPECT_TRUE(copy.empty()) << count;
    Small assigned = Counting(7);
    assigned = std::move(moved);
    EXPECT_EQ(Values(assigned), Values(source)) << count;
    assigned = source;
    EXPECT_EQ(Values(assigned), Values(source)) << count;
    // Moved from, it is empty and usable.
    copy.push_back(8);
    EXPECT_EQ(Values(copy), (std::vector<uint32_t>{8})) << count;
  }
}

TEST(InlineVectorTest, TakesARangeOfItsOwnValues) {
  for (const uint32_t count : {4u, 12u}) {
    Small tail = Counting(count);
    tail.assign(tail.begin() + 1, tail.end());
    std::vector<uint32_t> expected = Values(Counting(count));
    expected.erase(expected.begin());
    EXPECT_EQ(Values(tail), expected) << count;

    Small head = Counting(count);
    head.assign(head.begin(), head.begin() + 2);
    EXPECT_EQ(Values(head), (std::vector<uint32_t>{1, 2})) << count;
  }
  // A value of its own that is pushed as the room runs out.
  Small full = Counting(4);
  full.push_back(full[0]);
  EXPECT_EQ(Values(full), (std::vector<uint32_t>{1, 2, 3, 4, 1}));
}

}  // namespace
}  // namespace zolf
