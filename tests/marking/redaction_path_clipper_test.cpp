// Cutting one path element against a redaction region: what is kept, as segment data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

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

TEST(RedactionPathClipper, KeepsWhatLiesOutsideTheRegion) {
  struct Segment {
    uint32_t op;
    double x1, y1, x2, y2, x3, y3;
  };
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
  };
  Region region;
  region.outline = vexel::AreaPath::FromRect({40, -10, 60, 10});
  for (const Case& c : cases) {
    PDEPath path = PDEPathCreate();
    for (const Segment& s : c.segments) {
      PDEPathAddSegment(path, s.op, F(s.x1), F(s.y1), F(s.x2), F(s.y2), F(s.x3), F(s.y3));
    }
    PDEPathSetPaintOp(path, c.paint);
    EXPECT_EQ(ClipPathToRegions(path, std::span(&region, 1), true), c.touched) << c.what;
    EXPECT_EQ(Spell(PathData(path)), c.kept) << c.what;
    PDERelease(reinterpret_cast<PDEObject>(path));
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

}  // namespace
}  // namespace zolf::test
