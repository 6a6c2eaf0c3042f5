#include "graphics/raster/glyph_bitmaps.h"

#include <gtest/gtest.h>

namespace zolf::vexel {
namespace {

GlyphBitmap BitmapOfWidth(int width) { return {.bounds = {0, 0, width, 1}}; }

// Glyph n is a line of n segments; the source counts what it is asked for.
class CountingSource final : public GlyphSource {
 public:
  void AppendOutline(uint32_t glyph, Path& path) const override {
    ++loads;
    path.MoveTo({0, 0});
    for (uint32_t i = 1; i <= glyph; ++i) path.LineTo({1.0 * i, 0});
  }
  mutable int loads = 0;
};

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

TEST(GlyphBitmaps, LoadsEachOutlineOnceForEverySizeAndPlace) {
  const Ref<GlyphBitmaps> cache = MakeRef<GlyphBitmaps>();
  CountingSource one, other;
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(cache->FindOutline(one, 2).nodes().size(), 3u);
    EXPECT_EQ(cache->FindOutline(one, 5).nodes().size(), 6u);
  }
  EXPECT_EQ(one.loads, 2);
  // The same glyph number in another font is another outline.
  EXPECT_EQ(cache->FindOutline(other, 2).nodes().size(), 3u);
  EXPECT_EQ(other.loads, 1);

  cache->Purge();
  cache->FindOutline(one, 2);
  EXPECT_EQ(one.loads, 3);
}

}  // namespace
}  // namespace zolf::vexel
