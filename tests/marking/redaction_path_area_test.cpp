/*
 * Computes the area a path element covers when painted, and checks its size and position. MakePath
 * builds an element of a single line or rectangle, PathElementArea turns it into an outline
 * according to its paint operator, line width and matrix, and Area measures that. The path can be
 * released once the outline has been taken.
 */
#include <gtest/gtest.h>

#include "marking/redaction/path_area.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"

namespace zolf::test {
namespace {

using redaction::Area;
using redaction::PathElementArea;

KSFixed F(double value) { return KSDoubleToFixed(value); }

// A path element of one segment, painted with `paint`, with a graphics state of that line width
// when `width` is positive.
PDEPath MakePath(uint32_t op, double x1, double y1, double x2, double y2, uint32_t paint,
                 double width) {
  PDEPath path = PDEPathCreate();
  // A line needs a move to its start first. A rectangle is one segment, whose second pair is its
  // width and height, not a corner.
  if (op == kPDELineTo) {
    PDEPathAddSegment(path, kPDEMoveTo, F(x1), F(y1), 0, 0, 0, 0);
    PDEPathAddSegment(path, kPDELineTo, F(x2), F(y2), 0, 0, 0, 0);
  } else {
    PDEPathAddSegment(path, op, F(x1), F(y1), F(x2), F(y2), 0, 0);
  }
  PDEPathSetPaintOp(path, paint);
  if (width > 0) {
    PDEGraphicState state;
    PDEDefaultGState(&state, sizeof state);
    state.line_width = F(width);
    // The flag marks the line width as explicitly set in this state.
    state.was_set |= kPDELineWidthWasSet;
    PDEElementSetGState(reinterpret_cast<PDEElement>(path), &state, sizeof state);
    // The default state comes with colour spaces that are released here, once the element has been
    // given the state; the path itself is left to the caller.
    PDERelease(reinterpret_cast<PDEObject>(state.fill.space));
    PDERelease(reinterpret_cast<PDEObject>(state.stroke.space));
  }
  return path;
}

TEST(RedactionPathArea, FillStrokeOrBothAsPainted) {
  // A width of 0 means that no graphics state is set at all. The line of width 2 covers 100 * 2 =
  // 200; the stroked square grows by 1 on each side to 12 by 12, which is 144.
  struct Case {
    const char* what;
    uint32_t op;
    double x1, y1, x2, y2;
    uint32_t paint;
    double width;
    double area;
  } cases[] = {
      {"a clipping path paints its fill", kPDERect, 0, 0, 10, 10, 0, 0, 100},
      {"a filled square", kPDERect, 0, 0, 10, 10, kPDEFill, 0, 100},
      {"a line of width 2", kPDELineTo, 0, 0, 100, 0, kPDEStroke, 2, 200},
      {"a line without a state is 1 wide", kPDELineTo, 0, 0, 100, 0, kPDEStroke, 0, 100},
      {"a stroked and filled square grows by half the width", kPDERect, 0, 0, 10, 10,
       kPDEStroke | kPDEFill, 2, 144},
  };
  for (const Case& c : cases) {
    PDEPath path = MakePath(c.op, c.x1, c.y1, c.x2, c.y2, c.paint, c.width);
    const auto area = PathElementArea(path);
    PDERelease(reinterpret_cast<PDEObject>(path));
    ASSERT_TRUE(area) << c.what;
    EXPECT_NEAR(Area(*area), c.area, 0.01) << c.what;
  }
}

TEST(RedactionPathArea, TheElementsMatrixMapsTheArea) {
  PDEPath path = MakePath(kPDERect, 0, 0, 10, 10, kPDEFill, 0);
  // Scales x by 2 and y by 3, then moves by (100, 200). The square becomes 20 by 30, area 600,
  // with its left edge at 100 and its top at 10 * 3 + 200 = 230.
  const KSFixedMatrix twice = {F(2), 0, 0, F(3), F(100), F(200)};
  PDEElementSetMatrix(reinterpret_cast<PDEElement>(path), twice);
  const auto area = PathElementArea(path);
  PDERelease(reinterpret_cast<PDEObject>(path));
  ASSERT_TRUE(area);
  EXPECT_NEAR(Area(*area), 600, 0.01);
  const vexel::Rect box = area->GetBoundingBox();
  EXPECT_NEAR(box.x0, 100, 1e-3);
  EXPECT_NEAR(box.y1, 230, 1e-3);
}

}  // namespace
}  // namespace zolf::test
