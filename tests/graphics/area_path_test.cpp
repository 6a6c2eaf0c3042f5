/*
 * Checks areas bounded by paths: booleans, fill rules, box tests, strokes, transforms and the
 * errors for bad input. Areas are built from rectangles, from arrays of coordinates and point
 * kinds, or from a path, and results are read back as bounding boxes, overlaps or path data.
 * Closed areas and open lines go through the same booleans, but an open line has no inside and can
 * only be the side that is cut. Several tests place points exactly on edges, where rounding would
 * show.
 */
#include "graphics/area/area_path.h"

#include <algorithm>
#include <cmath>

#include "support/library.h"

namespace zolf::vexel::test {
namespace {

AreaPath Square(double x0, double y0, double x1, double y1) {
  return AreaPath::FromRect({x0, y0, x1, y1});
}

// The signed area of each polygon of a boolean's result.
std::vector<double> PolygonAreas(const AreaPath& area) {
  // Sums the cross products of successive points and halves them at the close, so the sign tells
  // the direction. For the square from 0 to 10 the edges add 0, 100, 100 and 0, which gives 100.
  // Control points would be counted as corners, so this holds for straight edges only.
  std::vector<double> areas;
  const AreaPathData data = area.GetPathData();
  double sum = 0;
  Point start{}, last{};
  for (size_t i = 0; i < data.size(); ++i) {
    const Point p{data.coordinates[2 * i], data.coordinates[2 * i + 1]};
    if (data.kinds[i] == PointKind::kMove) {
      start = last = p;
      sum = 0;
      continue;
    }
    // The closing point repeats the start, so the last edge is counted here like the others.
    sum += last.x * p.y - p.x * last.y;
    last = p;
    if (data.kinds[i] == PointKind::kClose) areas.push_back(sum / 2);
  }
  return areas;
}

TEST(AreaPath, BooleansOfSquares) {
  const AreaPath a = Square(0, 0, 10, 10), b = Square(5, 5, 15, 15);
  EXPECT_EQ(a.Union(b).GetBoundingBox(), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(a.Intersect(b).GetBoundingBox(), (Rect{5, 5, 10, 10}));
  // The overlap is 5 by 5, so 100 - 25 = 75 is left, in one polygon.
  EXPECT_EQ(PolygonAreas(a.Subtract(b)), std::vector<double>{75});
  EXPECT_TRUE(a.Intersect(Square(20, 20, 30, 30)).empty());
  EXPECT_TRUE(a.Subtract(Square(-1, -1, 11, 11)).empty());
  // A hole runs the other way round from its outline, so either rule fills the remnant right.
  auto ring = PolygonAreas(a.Subtract(Square(2, 2, 8, 8)));
  // Sorted so that the test does not depend on which polygon comes first. The hole of 6 by 6
  // counts as -36.
  std::sort(ring.begin(), ring.end());
  EXPECT_EQ(ring, (std::vector<double>{-36, 100}));
  // Coordinates on the grid come back exactly.
  const double fine = 1.0 / 65536;
  EXPECT_EQ(a.Intersect(Square(fine, 0, 3 * fine, 10)).GetBoundingBox(),
            (Rect{fine, 0, 3 * fine, 10}));
}

TEST(AreaPath, FillRulesDecideOverlaps) {
  // The same square goes round twice in one direction, so each point inside has the winding number
  // 2: filled under the nonzero rule, and empty under even-odd because 2 is even.
  const float twice[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  const PointKind kinds[] = {
      PointKind::kMove, PointKind::kLine, PointKind::kLine, PointKind::kLine, PointKind::kClose,
      PointKind::kMove, PointKind::kLine, PointKind::kLine, PointKind::kLine, PointKind::kClose};
  const IntRect middle{4, 4, 6, 6};
  EXPECT_EQ(AreaPath::New(twice, kinds, FillRule::kNonZero).InPath(middle), AreaOverlap::kInside);
  EXPECT_EQ(AreaPath::New(twice, kinds, FillRule::kEvenOdd).InPath(middle), AreaOverlap::kApart);
  EXPECT_TRUE(AreaPath::New(twice, kinds, FillRule::kEvenOdd).Optimize().empty());
  // The two outlines become one, with a move, three lines and a close.
  EXPECT_EQ(AreaPath::New(twice, kinds, FillRule::kNonZero).Optimize().GetPathData().size(), 5u);
}

TEST(AreaPath, InPathTellsHowABoxMeetsTheArea) {
  const AreaPath area = Square(0, 0, 10, 10);
  // Edges belong to the area for a box within it, so the box equal to the square is inside. A box
  // that merely shares an edge is apart, and one that surrounds the square is partly in it.
  const std::pair<IntRect, AreaOverlap> cases[] = {
      {{2, 2, 4, 4}, AreaOverlap::kInside},    {{0, 0, 10, 10}, AreaOverlap::kInside},
      {{8, 8, 12, 12}, AreaOverlap::kPartly},  {{10, 0, 12, 4}, AreaOverlap::kApart},
      {{20, 20, 21, 21}, AreaOverlap::kApart}, {{-5, -5, 15, 15}, AreaOverlap::kPartly},
  };
  for (const auto& [box, expected] : cases) {
    EXPECT_EQ(area.InPath(box), expected) << box.x0 << " " << box.y0;
  }
  EXPECT_EQ(AreaPath().InPath({0, 0, 1, 1}), AreaOverlap::kApart);
}

// The same square with a needless point on its bottom edge, which the engine measures by clipping.
AreaPath SquareWithMidpoint(float x0, float y0, float x1, float y1) {
  const float points[] = {x0, y0, (x0 + x1) / 2, y0, x1, y0, x1, y1, x0, y1, x0, y0};
  const PointKind kinds[] = {PointKind::kMove, PointKind::kLine, PointKind::kLine,
                             PointKind::kLine, PointKind::kLine, PointKind::kClose};
  return AreaPath::New(points, kinds, FillRule::kNonZero);
}

TEST(AreaPath, AnUprightRectangleIsMeasuredAsByClipping) {
  const AreaPath square = Square(0, 0, 10, 10), clipped = SquareWithMidpoint(0, 0, 10, 10);
  ASSERT_TRUE(square.UprightRect());
  EXPECT_EQ(*square.UprightRect(), (Rect{0, 0, 10, 10}));
  // The extra point keeps this square from being recognised as a rectangle. If it were recognised,
  // the loop below would compare one method with itself.
  EXPECT_FALSE(clipped.UprightRect());
  // Besides boxes inside, around and across the square, some only touch an edge from outside,
  // where the two methods could most easily differ.
  const IntRect boxes[] = {{2, 2, 4, 4},     {0, 0, 10, 10}, {8, 8, 12, 12}, {10, 0, 12, 4},
                           {-5, -5, 15, 15}, {-1, 3, 1, 4},  {9, -2, 11, 0}, {3, 10, 4, 11}};
  for (const IntRect& box : boxes) {
    EXPECT_EQ(square.InPath(box), clipped.InPath(box)) << box.x0 << " " << box.y0;
  }
  // A square standing on its corner has four equal sides, but none of them is upright.
  const float turned[] = {5, 0, 10, 5, 5, 10, 0, 5, 5, 0};
  const PointKind kinds[] = {PointKind::kMove, PointKind::kLine, PointKind::kLine, PointKind::kLine,
                             PointKind::kClose};
  EXPECT_FALSE(AreaPath::New(turned, kinds, FillRule::kNonZero).UprightRect());
  EXPECT_FALSE(AreaPath().UprightRect());
}

TEST(AreaPath, CurvesAreFlattenedFinely) {
  // A circle of radius 100 from four cubics.
  Path circle;
  // The usual distance of the control points for a quarter circle drawn as one cubic.
  const double k = 100 * 0.5522847498;
  circle.MoveTo({100, 0});
  circle.CurveTo({100, k}, {k, 100}, {0, 100});
  circle.CurveTo({-k, 100}, {-100, k}, {-100, 0});
  circle.CurveTo({-100, -k}, {-k, -100}, {0, -100});
  circle.CurveTo({k, -100}, {100, -k}, {100, 0});
  const AreaPath disc = AreaPath::FromPath(circle, FillRule::kNonZero).Optimize();
  const Rect box = disc.GetBoundingBox();
  EXPECT_NEAR(box.x0, -100, 0.02);
  EXPECT_NEAR(box.y1, 100, 0.02);
  // The near corner is 70 * 1.414 = 98.99 from the centre and the far one 71 * 1.414 = 100.4, so
  // the circle of radius 100 passes through the box.
  EXPECT_EQ(disc.InPath({70, 70, 71, 71}), AreaOverlap::kPartly);
  // Here the far corner is the one at 98.99, so the whole box lies within.
  EXPECT_EQ(disc.InPath({69, 69, 70, 70}), AreaOverlap::kInside);

  // What is left of a curve after a boolean is a piece of that curve again, not its polyline.
  const AreaPath half =
      AreaPath::FromPath(circle, FillRule::kNonZero).Subtract(Square(0, -200, 200, 200));
  const auto nodes = half.path().nodes();
  const auto curve_points = std::count_if(
      nodes.begin(), nodes.end(), [](const Path::Node& n) { return n.kind == PointKind::kCurve; });
  // Each cubic has three curve points, two controls and an end, so two cubics have six.
  EXPECT_EQ(curve_points, 6);  // two quarter circles
  EXPECT_LT(nodes.size(), 12u);
  bool has_original_control = false;
  for (const auto& node : nodes) {
    // Looks for the control point (-100, k) of the original circle. The tolerance is far finer
    // than a step of 1/65536, so a control rounded to such a step would not be found.
    has_original_control |=
        std::fabs(node.point.x + 100) < 1e-9 && std::fabs(node.point.y - k) < 1e-9;
  }
  EXPECT_TRUE(has_original_control);
}

TEST(AreaPath, StrokesAndTransforms) {
  Path line;
  line.MoveTo({0, 0});
  line.LineTo({10, 0});
  StrokeStyle style;
  style.width = 2;
  const AreaPath outline = AreaPath::FromPath(line, FillRule::kNonZero).Stroke(style);
  // A width of 2 puts 1 on either side of the line, and the default cap adds nothing at the ends.
  EXPECT_EQ(outline.GetBoundingBox(), (Rect{0, -1, 10, 1}));
  // A projecting cap goes on for half the width, so x now runs from -1 to 11.
  style.cap = LineCap::kProjecting;
  EXPECT_EQ(AreaPath::FromPath(line, FillRule::kNonZero).Stroke(style).GetBoundingBox(),
            (Rect{-1, -1, 11, 1}));
  const AreaPath moved = outline.Transform({2, 0, 0, 2, 5, 5});
  // Each coordinate is doubled and moved by 5: x from 0 and 10 to 5 and 25, y from -1 and 1 to 3
  // and 7.
  EXPECT_EQ(moved.GetBoundingBox(), (Rect{5, 3, 25, 7}));
  EXPECT_EQ(moved.InPath({6, 4, 24, 6}), AreaOverlap::kInside);
  // An empty area has no box of its own and gives back the one passed in.
  EXPECT_EQ(AreaPath().GetBoundingBox({1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
}

TEST(AreaPath, OpenLinesAreCutAtTheEdges) {
  const float points[] = {0, 5, 20, 5};
  const PointKind kinds[] = {PointKind::kMove, PointKind::kLine};
  const AreaPath line = AreaPath::NewOpen(points, kinds);
  const AreaPath region = Square(5, 0, 10, 10);
  const AreaPathData outside = line.Subtract(region).GetPathData();
  const std::vector<float> expected = {0, 5, 5, 5, 10, 5, 20, 5};
  EXPECT_EQ(std::vector<float>(outside.coordinates.begin(), outside.coordinates.end()), expected);
  // The second piece starts with a move, so no line is drawn across the gap from 5 to 10.
  EXPECT_EQ(outside.kinds[2], PointKind::kMove);
  const AreaPathData inside = line.Intersect(region).GetPathData();
  EXPECT_EQ(std::vector<float>(inside.coordinates.begin(), inside.coordinates.end()),
            (std::vector<float>{5, 5, 10, 5}));
  EXPECT_TRUE(line.Subtract(Square(-1, 0, 30, 10)).empty());
  // The region lies above the line and does not touch it, so the line keeps its two points.
  EXPECT_EQ(line.Subtract(Square(0, 6, 20, 10)).GetPathData().size(), 2u);
  // The box holds the whole line, but an open line encloses no area to overlap with.
  EXPECT_EQ(line.InPath({0, 0, 20, 10}), AreaOverlap::kApart);
  // For the same reason an open line cannot be taken away from a region.
  EXPECT_RAISES(kErrBadParameter, region.Subtract(line));
}

TEST(AreaPath, OpenCurvesComeBackAsPiecesOfThemselves) {
  const float points[] = {0, 0, 0, 20, 20, 20, 20, 0};
  const PointKind kinds[] = {PointKind::kMove, PointKind::kCurve, PointKind::kCurve,
                             PointKind::kCurve};
  const AreaPath curve = AreaPath::NewOpen(points, kinds);
  const AreaPathData pieces = curve.Subtract(Square(8, 0, 12, 30)).GetPathData();
  // Two pieces are left, each with a move and three curve points.
  ASSERT_EQ(pieces.size(), 8u);
  // Each piece ends on the region's edges and its control points stay on the original curve's hull.
  EXPECT_EQ(pieces.kinds[0], PointKind::kMove);
  EXPECT_NEAR(pieces.coordinates[2 * 3], 8, 1e-4);
  EXPECT_EQ(pieces.kinds[4], PointKind::kMove);
  EXPECT_NEAR(pieces.coordinates[2 * 4], 12, 1e-4);
  EXPECT_NEAR(pieces.coordinates[2 * 7], 20, 1e-6);
  // The middle of the first piece is the original curve's point at its mid-parameter.
  const float* c = pieces.coordinates.data();
  // A cubic at its mid-parameter weighs its four points 1, 3, 3 and 1, over 8.
  const double mid_x = (c[0] + 3 * c[2] + 3 * c[4] + c[6]) / 8;
  const double mid_y = (c[1] + 3 * c[3] + 3 * c[5] + c[7]) / 8;
  // On the curve x = 60t^2 - 40t^3 and y = 60t(1 - t).
  double t = 0.2;
  // Newton steps find the t at which the original curve has this x; the divisor is the derivative
  // of x. It is 0 at t = 0 and t = 1, so the search starts between them.
  for (int i = 0; i < 60; ++i) t -= (60 * t * t - 40 * t * t * t - mid_x) / (120 * t - 120 * t * t);
  EXPECT_NEAR(mid_y, 60 * t * (1 - t), 1e-3);
}

TEST(AreaPath, RefusesWhatTheGridCannotHold) {
  const float far[] = {0, 0, 1e15f, 0, 0, 1};
  const PointKind kinds[] = {PointKind::kMove, PointKind::kLine, PointKind::kLine};
  EXPECT_RAISES(kErrNumberOutOfRange, AreaPath::New(far, kinds, FillRule::kNonZero));
  // Two points only, so the kinds are cut to two as well and the NaN is the sole reason to refuse.
  const float not_a_number[] = {0, 0, NAN, 0};
  EXPECT_RAISES(kErrNumberOutOfRange,
                AreaPath::New(not_a_number, std::span(kinds, 2), FillRule::kNonZero));
  // The square itself fits; the transform is what carries it out of range, so the result has to be
  // checked too.
  EXPECT_RAISES(kErrNumberOutOfRange, Square(0, 0, 1, 1).Transform({1e14, 0, 0, 1e14, 0, 0}));
  // A curve needs three points after the current one, and here there are two.
  const PointKind short_curve[] = {PointKind::kMove, PointKind::kCurve, PointKind::kCurve};
  const float near[] = {0, 0, 1, 0, 0, 1};
  EXPECT_RAISES(kErrBadParameter, AreaPath::New(near, short_curve, FillRule::kNonZero));
  // Four numbers make two points for three kinds. The 1e15 is among them too, yet the mismatch in
  // count is the error raised.
  EXPECT_RAISES(kErrBadParameter, AreaPath::New(std::span(far, 4), kinds, FillRule::kNonZero));
}

}  // namespace
}  // namespace zolf::vexel::test
