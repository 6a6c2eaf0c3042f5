/*
 * Finds where points lie along a line or cubic curve, and puts pieces cut from a curve back in its
 * order. A CurvePiece keeps a sorted set of parameters that AddPoint extends when the point lies
 * on the piece. Pieces made with Cut also know the ends of their whole curve, which Orient and
 * SortAlongCurve go by.
 */
#include <gtest/gtest.h>

#include "marking/redaction/curve_piece.h"

namespace zolf::test {
namespace {

using redaction::CurvePiece;
using redaction::RealPoint;

TEST(RedactionCurvePiece, LocatesPointsOnLinesAndCurves) {
  CurvePiece line({0, 0}, {0, 0}, {10, 0}, {10, 0});
  EXPECT_TRUE(line.IsLine());
  // A line is measured evenly along its length. The cubic formula with these control points would
  // give 1.5625 here, not 2.5.
  EXPECT_NEAR(line.PointAt(0.25).x, 2.5, 1e-12);
  EXPECT_TRUE(line.AddPoint({0.0005, 0}));  // within 0.001 of an end: exactly 0
  EXPECT_TRUE(line.AddPoint({4, 0}));
  EXPECT_FALSE(line.AddPoint({4, 0.1}));  // off the segment
  Vector<double> ts;
  for (const auto& [t, p] : line.parameters()) ts.push_back(t);
  // 0 and 1 are there from the start, so the point near the end adds no entry of its own.
  EXPECT_EQ(ts, (Vector<double>{0, 0.4, 1}));

  CurvePiece curve({0, 0}, {0, 10}, {10, 10}, {10, 0});
  EXPECT_FALSE(curve.IsLine());
  const RealPoint on = curve.PointAt(0.3);
  EXPECT_TRUE(curve.AddPoint(on));
  EXPECT_FALSE(curve.AddPoint({on.x, on.y + 1}));
  EXPECT_EQ(curve.parameters().size(), 3u);
  EXPECT_NEAR(std::next(curve.parameters().begin())->first, 0.3, 0.01);

  // Ends that coincide leave no chord; the point is still found.
  CurvePiece loop({0, 0}, {20, 20}, {-20, 20}, {0, 0});
  // The middle of the loop is (0, 15), its highest point, so (3, 18) below is clearly off it.
  const RealPoint top = loop.PointAt(0.5);
  EXPECT_TRUE(loop.AddPoint(top));
  EXPECT_FALSE(loop.AddPoint({top.x + 3, top.y + 3}));
}

// A line that leans by less than a rounding error still has its points where they lie along it.
TEST(RedactionCurvePiece, LocatesPointsOnNearlyUprightLines) {
  // The parameter has to come from the long axis. Taken from x, the first case would give
  // 0.00000004 / 0.0000001 = 0.4 instead of 0.5, and the second -0.5, outside the line.
  const struct {
    RealPoint p0, p3, at;
    double t;
  } cases[] = {
      {{100, 0}, {100.0000001, 300}, {100.00000004, 150}, 0.5},
      {{100, 0}, {100.0000001, 300}, {99.99999995, 75}, 0.25},
      {{0, 40}, {200, 40.0000002}, {150, 39.9999999}, 0.75},
  };
  for (const auto& c : cases) {
    CurvePiece line(c.p0, c.p0, c.p3, c.p3);
    ASSERT_TRUE(line.AddPoint(c.at));
    ASSERT_EQ(line.parameters().size(), 3u);
    EXPECT_NEAR(std::next(line.parameters().begin())->first, c.t, 1e-9);
    EXPECT_GE(line.parameters().begin()->first, 0.0);
  }
}

TEST(RedactionCurvePiece, PiecesRunAndSortAlongTheirCurve) {
  const RealPoint start{0, 0}, end{30, 0};
  CurvePiece forward = CurvePiece::Cut({20, 0}, {22, 1}, {27, 1}, {30, 0}, start, end);
  EXPECT_FALSE(forward.Orient());
  EXPECT_EQ(forward.p0(), (RealPoint{20, 0}));
  CurvePiece backward = CurvePiece::Cut({10, 0}, {8, 1}, {3, 1}, {0, 0}, start, end);
  // This piece runs from 10 back to 0, against its curve, so Orient turns it round and says so;
  // the old third point (3, 1) becomes the second.
  EXPECT_TRUE(backward.Orient());
  EXPECT_EQ(backward.p0(), (RealPoint{0, 0}));
  EXPECT_EQ(backward.p1(), (RealPoint{3, 1}));
  // Both pieces are oriented by now, and are listed in the wrong order on purpose.
  Vector<CurvePiece> pieces = {forward, backward};
  redaction::SortAlongCurve(pieces);
  EXPECT_EQ(pieces[0].p0(), (RealPoint{0, 0}));
  EXPECT_EQ(pieces[1].p0(), (RealPoint{20, 0}));
}

}  // namespace
}  // namespace zolf::test
