// Cutting one path element against a redaction region: what is kept, as segment data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "marking/redaction/path_area.h"
#include "marking/redaction/path_clipper.h"
#include "values/geometry/fixed.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"

namespace zolf::test {
namespace {

using redaction::ClipPathToRegions;
using redaction::PathData;
using redaction::Region;

KSFixed F(double value) { return KSDoubleToFixed(value); }

// Segment data as "m 0 0 l 40 0 ...", coordinates to a thousandth.
std::string Spell(const Vector<int32_t>& data) {
  static constexpr const char* kNames[] = {"m", "l", "c", "v", "y", "re", "h"};
  std::string text;
  for (size_t i = 0; i < data.size();) {
    const int32_t op = data[i++];
    text += text.empty() ? "" : " ";
    text += op >= 0 && op <= 6 ? kNames[op] : "?";
    for (size_t k = 0; k < redaction::OperandWords(op) && i < data.size(); ++k, ++i) {
      char number[32];
      std::snprintf(number, sizeof number, " %g",
                    std::round(KSFixedToDouble(data[i]) * 1000) / 1000);
      text += number;
    }
  }
  return text;
}

struct Segment {
  uint32_t op;
  double x1, y1, x2, y2, x3, y3;
};

// Cuts the path the segments make, painted so, against a region of the given box: whether the
// region touched it, and what is kept, spelt.
std::pair<bool, std::string> Clip(const std::vector<Segment>& segments, uint32_t paint,
                                  const vexel::Rect& box) {
  PDEPath path = PDEPathCreate();
  for (const Segment& s : segments) {
    PDEPathAddSegment(path, s.op, F(s.x1), F(s.y1), F(s.x2), F(s.y2), F(s.x3), F(s.y3));
  }
  PDEPathSetPaintOp(path, paint);
  Region region;
  region.outline = vexel::AreaPath::FromRect(box);
  const bool touched = ClipPathToRegions(path, std::span(&region, 1), true);
  std::string kept = Spell(PathData(path));
  PDERelease(reinterpret_cast<PDEObject>(path));
  return {touched, std::move(kept)};
}

TEST(RedactionPathClipper, KeepsWhatLiesOutsideTheRegion) {
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    uint32_t paint;
    bool touched;
    const char* kept;  // the data afterwards
  } cases[] = {
      {"a line the region misses stays as it was",
       {{kPDEMoveTo, 0, 50}, {kPDELineTo, 100, 50}},
       kPDEStroke,
       false,
       "m 0 50 l 100 50"},
      {"a stroked line across the region breaks into two subpaths",
       {{kPDEMoveTo, 0, 0}, {kPDELineTo, 100, 0}},
       kPDEStroke,
       true,
       "m 0 0 l 40 0 m 60 0 l 100 0"},
      {"a curve the region misses keeps its operator",
       {{kPDEMoveTo, 0, 50}, {kPDECurveToV, 10, 80, 30, 50}},
       kPDEStroke,
       false,
       "m 0 50 v 10 80 30 50"},
      // Straight curves are written as lines: whole where the region misses them, cut where
      // it meets them.
      {"a curve whose control points lie on its ends is cut as a line",
       {{kPDEMoveTo, 0, 50},
        {kPDECurveTo, 0, 50, 100, 50, 100, 50},
        {kPDEMoveTo, 0, 0},
        {kPDECurveTo, 0, 0, 100, 0, 100, 0}},
       kPDEStroke,
       true,
       "m 0 50 l 100 50 m 0 0 l 40 0 m 60 0 l 100 0"},
      {"a move inside the region touches the path",
       {{kPDEMoveTo, 50, 0}, {kPDEMoveTo, 0, 50}, {kPDELineTo, 100, 50}},
       kPDEStroke,
       true,
       "m 0 50 l 100 50"},
      {"a stroked rectangle inside the region leaves a single move",
       {{kPDERect, 45, -5, 10, 10}},
       kPDEStroke,
       true,
       "m 0 0"},
      // Its box, truncated to whole units, lies inside the region, though its corner does not.
      {"a line after a stroked rectangle that goes starts with a move",
       {{kPDERect, 60.5, 9.5, -10, -10}, {kPDELineTo, 100, 50}},
       kPDEStroke,
       true,
       "m 60.5 9.5 l 100 50"},
      {"a zero-length line inside the region goes",
       {{kPDEMoveTo, 0, 50}, {kPDELineTo, 100, 50}, {kPDEMoveTo, 50, 0}, {kPDELineTo, 50, 0}},
       kPDEStroke,
       true,
       "m 0 50 l 100 50"},
      {"a stroked rectangle around the region stays a rectangle",
       {{kPDERect, 0, -50, 100, 100}},
       kPDEStroke,
       false,
       "re 0 -50 100 100"},
      // A cut rectangle, and a closed subpath cut away from its start, run on from the cut, so
      // that no corner outside the region loses its join to two ends.
      {"a stroked rectangle cut on its closing edge runs on from the cut",
       {{kPDERect, 50, -50, 100, 100}},
       kPDEStroke,
       true,
       "m 50 -10 l 50 -50 l 150 -50 l 150 50 l 50 50 l 50 10"},
      {"a closed subpath cut away from its start keeps its starting corner",
       {{kPDEMoveTo, 50, -50}, {kPDELineTo, 100, 0}, {kPDELineTo, 0, 0}, {kPDEClosePath}},
       kPDEStroke,
       true,
       "m 40 0 l 0 0 l 50 -50 l 100 0 l 60 0"},
      {"a filled rectangle half covered keeps the rest as a closed polygon",
       {{kPDERect, 0, -5, 50, 10}},
       kPDEFill,
       true,
       "m 40 5 l 0 5 l 0 -5 l 40 -5 h"},
      // The whole path is the area the region is taken from, the rectangle it misses too.
      {"an even-odd fill is cut as one area",
       {{kPDERect, 0, -5, 50, 10}, {kPDERect, 80, 20, 10, 10}},
       kPDEEoFill,
       true,
       "m 90 30 l 80 30 l 80 20 l 90 20 h m 40 5 l 0 5 l 0 -5 l 40 -5 h"},
      {"a fill whose move lies in the region goes though it paints nothing there",
       {{kPDEMoveTo, 50, 0}, {kPDELineTo, 100, 0}},
       kPDEFill,
       true,
       "m 0 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clip(c.segments, c.paint, {40, -10, 60, 10}),
              std::pair(c.touched, std::string(c.kept)))
        << c.what;
  }
}

// A stroke cut at a region's edge can leave a stub under a unit long. One that lies in the unit
// square at its middle, rounded to whole units, where the region meets that square, goes with the
// region; one that reaches beyond that square stays, and nothing under the region is kept.
TEST(RedactionPathClipper, DropsStubsInTheUnitSquaresAlongARegionsEdge) {
  const auto line = [](double x0, double y0, double x1, double y1) {
    return std::vector<Segment>{{kPDEMoveTo, x0, y0}, {kPDELineTo, x1, y1}};
  };
  const struct {
    const char* what;
    vexel::Rect region;
    std::vector<Segment> segments;
    const char* kept;
  } cases[] = {
      {"a stub in the square at the region's left edge goes",
       {40.5, -10, 60, 10},
       line(40, 0, 100, 0),
       "m 60 0 l 100 0"},
      {"a stub at a line's end goes",
       {40, -10, 60, 10.25},
       line(50, -30, 50, 10.5),
       "m 50 -30 l 50 -10"},
      {"a stub that reaches out of the square stays",
       {40.5, -10, 60, 10},
       line(39.8, 0, 100, 0),
       "m 39.8 0 l 40.5 0 m 60 0 l 100 0"},
      {"a stub beside a square the region only borders stays",
       {40, -10, 60, 10},
       line(39.4, 0, 100, 0),
       "m 39.4 0 l 40 0 m 60 0 l 100 0"},
      {"the stubs of a cut rectangle's edges go",
       {40.5, -10, 60, 10},
       {{kPDERect, 40, -5, 10, 10}},
       "m 40 5 l 40 -5"},
      {"a piece under a region narrower than a unit goes",
       {40.6, -10, 40.9, 10},
       line(0, 0, 100, 0),
       "m 0 0 l 40.6 0 m 40.9 0 l 100 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clip(c.segments, kPDEStroke, c.region), std::pair(true, std::string(c.kept)))
        << c.what;
  }
}

// A pentagram filled under the nonzero rule winds twice over its middle, and a small square wound
// the other way there leaves it painted. Cutting a tip off must not open the middle.
TEST(RedactionPathClipper, KeepsTheWindingsThatSubpathsAddUp) {
  const double kStar[5][2] = {
      {100, 180}, {147.023, 35.279}, {23.915, 124.721}, {176.085, 124.721}, {52.977, 35.279}};
  const double kSquare[4][2] = {{95, 95}, {105, 95}, {105, 105}, {95, 105}};
  const auto add = [](PDEPath path, const double(*points)[2], int count) {
    for (int i = 0; i < count; ++i) {
      PDEPathAddSegment(path, i ? kPDELineTo : kPDEMoveTo, F(points[i][0]), F(points[i][1]), 0, 0,
                        0, 0);
    }
    PDEPathAddSegment(path, kPDEClosePath, 0, 0, 0, 0, 0, 0);
    PDEPathSetPaintOp(path, kPDEFill);
  };
  PDEPath star = PDEPathCreate();
  add(star, kStar, 5);
  PDEPath path = PDEPathCreate();
  add(path, kStar, 5);
  add(path, kSquare, 4);
  const vexel::IntRect middle{98, 98, 102, 102};
  ASSERT_EQ(redaction::PathElementArea(path)->InPath(middle), vexel::AreaOverlap::kInside);

  Region region;
  region.outline = vexel::AreaPath::FromRect({90, 165, 110, 195});
  EXPECT_TRUE(ClipPathToRegions(path, std::span(&region, 1), true));
  const std::optional<vexel::AreaPath> after = redaction::PathElementArea(path);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->InPath(middle), vexel::AreaOverlap::kInside) << Spell(PathData(path));
  EXPECT_TRUE(after->Intersect(*region.outline).empty());
  // Only the tip went: a triangle 15 high whose sides meet at 36 degrees. (A boolean operation
  // gives the star its outline alone.)
  const double tip = 15 * 15 * std::tan(18 * M_PI / 180);
  const vexel::AreaPath whole =
      redaction::PathElementArea(star)->Subtract(vexel::AreaPath::FromRect({0, 0, 1, 1}));
  EXPECT_NEAR(redaction::Area(whole) - redaction::Area(*after), tip, 0.5);
  PDERelease(reinterpret_cast<PDEObject>(path));
  PDERelease(reinterpret_cast<PDEObject>(star));
}

// A curve whose ends meet, cut near its top, stroked or filled: what is kept on either side of the
// cut stays on its own branch. The area's boolean gives a filled remnant's piece from the shared
// point with the control points of the other branch, which runs through the region.
TEST(RedactionPathClipper, KeepsEachBranchOfACurveWhoseEndsMeet) {
  for (const int paint : {kPDEStroke, kPDEFill}) {
    SCOPED_TRACE(paint);
    using Cubic = std::array<vexel::Point, 4>;
    const Cubic loop{{{100, 20}, {200, 200}, {0, 200}, {100, 20}}};
    const auto at = [](const Cubic& c, double t) {
      const double u = 1 - t, a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
      return vexel::Point{a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                          a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
    };
    const vexel::Rect box{90, 150, 110, 200};
    const auto inside = [&box](vexel::Point p, double margin) {
      return p.x > box.x0 + margin && p.x < box.x1 - margin && p.y > box.y0 + margin &&
             p.y < box.y1 - margin;
    };
    Region region;
    region.outline = vexel::AreaPath::FromRect(box);
    PDEPath path = PDEPathCreate();
    PDEPathAddSegment(path, kPDEMoveTo, F(100), F(20), 0, 0, 0, 0);
    PDEPathAddSegment(path, kPDECurveTo, F(200), F(200), F(0), F(200), F(100), F(20));
    PDEPathSetPaintOp(path, paint);
    ASSERT_TRUE(ClipPathToRegions(path, std::span(&region, 1), true));
    const Vector<int32_t> data = PathData(path);
    const std::string spelled = Spell(data);
    // The points of the written path, each curve sampled finely.
    std::vector<vexel::Point> written;
    vexel::Point pen{}, start{};
    for (size_t i = 0; i < data.size();) {
      const int32_t op = data[i++];
      std::vector<vexel::Point> operands;
      for (size_t k = 0; k + 1 < redaction::OperandWords(op); k += 2, i += 2) {
        operands.push_back({KSFixedToDouble(data[i]), KSFixedToDouble(data[i + 1])});
      }
      if (op == kPDEMoveTo) {
        pen = start = operands[0];
      } else if (op == kPDECurveTo) {
        const Cubic piece{pen, operands[0], operands[1], operands[2]};
        for (int k = 0; k <= 400; ++k) written.push_back(at(piece, k / 400.0));
        pen = operands[2];
      } else if (op == kPDELineTo || op == kPDEClosePath) {
        const vexel::Point to = op == kPDELineTo ? operands[0] : start;
        for (int k = 0; k <= 400; ++k) {
          written.push_back(
              {pen.x + (to.x - pen.x) * k / 400.0, pen.y + (to.y - pen.y) * k / 400.0});
        }
        pen = to;
      } else {
        ADD_FAILURE() << "unexpected operator " << op << " in " << spelled;
      }
    }
    for (const vexel::Point p : written) {
      EXPECT_FALSE(inside(p, 0.01)) << p.x << "," << p.y << " of " << spelled;
    }
    for (int k = 0; k <= 200; ++k) {
      const vexel::Point p = at(loop, k / 200.0);
      if (inside(p, -0.5)) continue;
      double nearest = 1e9;
      for (const vexel::Point q : written)
        nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
      EXPECT_LT(nearest, 0.01) << "lost " << p.x << "," << p.y << " of " << spelled;
    }
    PDERelease(reinterpret_cast<PDEObject>(path));
  }
}

}  // namespace
}  // namespace zolf::test
