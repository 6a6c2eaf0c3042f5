#include "graphics/raster/glyph_bitmaps.h"

#include <gtest/gtest.h>

namespace zolf::vexel {
namespace {

GlyphBitmap BitmapOfWidth(int width) { return {.bounds = {0, 0, width, 1}}; }

TEST(GlyphBitmaps, FindsEachKeyOwnBitmapAndForgetsThemAtAPurge) {
  const Ref<GlyphBitmaps> cache = MakeRef<GlyphBitmaps>();
  // These two share a place among the bitmaps found lately.
  const GlyphBitmaps::Key first = {0, 0, 0, 0}, second = {0, 32, 0, 0};
  cache->Add(first, BitmapOfWidth(1));
  cache->Add(second, BitmapOfWidth(2));
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(cache->Find(first), nullptr);
    EXPECT_EQ(cache->Find(first)->bounds.width(), 1);
    ASSERT_NE(cache->Find(second), nullptr);
    EXPECT_EQ(cache->Find(second)->bounds.width(), 2);
  }
  EXPECT_EQ(cache->Find({0, 0, 1, 0}), nullptr);

  cache->Purge();
  EXPECT_EQ(cache->Find(first), nullptr);
  EXPECT_EQ(cache->Find(second), nullptr);
  cache->Add(first, BitmapOfWidth(3));
  ASSERT_NE(cache->Find(first), nullptr);
  EXPECT_EQ(cache->Find(first)->bounds.width(), 3);
}

}  // namespace
}  // namespace zolf::vexel
