#include "graphics/raster/hit_test.h"

#include <gtest/gtest.h>

#include "canvas.h"

namespace zolf::vexel::test {
namespace {

// A box of two pixels around the point, as editors ask.
IntRect Around(int x, int y) { return {x - 1, y - 1, x + 1, y + 1}; }

TEST(HitTest, FillsByTheirRule) {
  Path frame;
  frame.AddRectangle(0, 0, 100, 100);
  frame.AddRectangle(25, 25, 50, 50);
  const struct {
    IntRect box;
    bool nonzero, even_odd;
  } cases[] = {
      {Around(10, 10), true, true},
      {Around(50, 50), true, false},  // the hole
      {Around(200, 50), false, false},
      {Around(100, 50), true, true},    // over the edge
      {Around(101, 50), false, false},  // only touches it
      {{}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InFill(frame, {}, FillRule::kNonZero, c.box), c.nonzero) << c.box.x0;
    EXPECT_EQ(InEOFill(frame, {}, c.box), c.even_odd) << c.box.x0;
  }
  // The matrix carries the path into device space.
  EXPECT_TRUE(InFill(frame, Matrix::Scale(4, 4), FillRule::kNonZero, Around(350, 350)));
  EXPECT_FALSE(InFill(frame, Matrix::Scale(0.5, 0.5), FillRule::kNonZero, Around(70, 70)));
  EXPECT_FALSE(InFill(Through({{0, 0}, {100, 0}}), {}, FillRule::kNonZero, Around(50, 0)));
}

TEST(HitTest, StrokesWithTheirStyle) {
  const Path line = Through({{20, 50}, {80, 50}});
  const Path corner = Through({{20, 20}, {60, 20}, {20, 24}});
  using enum LineCap;
  const struct {
    const Path& path;
    StrokeStyle style;
    IntRect box;
    bool hit;
  } cases[] = {
      {line, {10}, Around(50, 54), true},
      {line, {10}, Around(50, 58), false},
      {line, {4}, Around(50, 54), false},
      {line, {10}, Around(15, 50), false},  // butt ends where the line does
      {line, {10, kRound}, Around(17, 50), true},
      {line, {10, kProjecting}, Around(17, 52), true},
      {line, {.width = 10, .dashes = {10, 20}}, Around(40, 50), false},  // in a gap
      {line, {.width = 10, .dashes = {10, 20}}, Around(25, 50), true},
      {line, {.width = 10, .dashes = {10, 20}, .dash_phase = 10}, Around(25, 50), false},
      // A sharp corner reaches far beyond its point with a miter, not with a bevel.
      {corner, {4, kButt, LineJoin::kMiter, 40}, Around(80, 20), true},
      {corner, {4, kButt, LineJoin::kBevel, 40}, Around(80, 20), false},
      {corner, {4, kButt, LineJoin::kMiter, 2}, Around(80, 20), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InStroke(c.path, c.style, {}, c.box), c.hit) << c.box.x0 << "," << c.box.y0;
  }
}

}  // namespace
}  // namespace zolf::vexel::test
