/*
 * Covers path elements: how segments are stored and read back as fixed or float items, how the
 * bounding box allows for the stroke, what counts as a hit, and how paths are copied and dumped.
 * The helpers at the top build a path, set its stroke and read its data and box, so the tests can
 * state expected values in plain units. Stored data is a flat list in which an operator is
 * followed by its operands. Boxes and rectangles run left, top, right, bottom, with top the larger
 * y.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/model/path.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_path.h"

namespace zolf::test {
namespace {

// Converts to 16.16, so F(1.5) is 98304. The cast cuts toward zero, and the value must stay within
// about 32767 in size to fit.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

// A path released at the end of the test.
struct OwnedPath {
  // Holds the one reference from the create call and gives it back in the destructor, even when an
  // assertion leaves the test early. Pass it on as a PDEPath, never as a copied struct, since each
  // copy would release the same path.
  OwnedPath() : path(PDEPathCreate()) {}
  ~OwnedPath() { PDERelease(reinterpret_cast<PDEObject>(path)); }
  operator PDEPath() const { return path; }
  PDEElement element() const { return reinterpret_cast<PDEElement>(path); }
  PDEPath path;
};

void Add(PDEPath path, uint32_t op, std::vector<double> v = {}) {
  // Pads with zeros, or cuts, to the six values read below, so a caller lists just the operands
  // its operator takes.
  v.resize(6);
  PDEPathAddSegment(path, op, F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]));
}

std::vector<int32_t> DataOf(PDEPath path) {
  // The first call has no buffer and returns the length in bytes; dividing by 4 gives the number
  // of items to allocate for the second.
  std::vector<int32_t> data(PDEPathGetData(path, nullptr, 0) / 4);
  PDEPathGetData(path, data.data(), static_cast<int32_t>(data.size() * 4));
  return data;
}

void SetStroke(PDEPath path, double width, double miter) {
  PDEGraphicState state;
  // Reads the whole state first so that setting it back changes nothing but the two stroke values.
  PDEElementGetGState(reinterpret_cast<PDEElement>(path), &state, sizeof state);
  state.line_width = F(width);
  state.miter_limit = F(miter);
  PDEElementSetGState(reinterpret_cast<PDEElement>(path), &state, sizeof state);
}

KSFixedRect BoxOf(PDEPath path) {
  KSFixedRect box;
  PDEElementGetBBox(reinterpret_cast<PDEElement>(path), &box);
  return box;
}

// Within the rounding of 16.16.
void ExpectBox(const KSFixedRect& box, double left, double top, double right, double bottom) {
  // One unit of 16.16 is about 0.000015, so the tolerance allows some six units of rounding.
  EXPECT_NEAR(KSFixedToDouble(box.left), left, 1e-4);
  EXPECT_NEAR(KSFixedToDouble(box.top), top, 1e-4);
  EXPECT_NEAR(KSFixedToDouble(box.right), right, 1e-4);
  EXPECT_NEAR(KSFixedToDouble(box.bottom), bottom, 1e-4);
}

TEST_F(ContentTest, PathSegmentsInBothForms) {
  const OwnedPath path;
  EXPECT_EQ(PDEPathGetData(path, nullptr, 0), 0);
  EXPECT_EQ(BoxOf(path).left, kEmptyBox.left);
  Add(path, kPDERect, {0, 0, 10, 20, 99, 99});  // the last two values are not taken
  // A rectangle takes four operands, so it fills five items or 20 bytes; the close operator that
  // follows has none and brings the length to 24.
  EXPECT_EQ(DataOf(path), (std::vector<int32_t>{kPDERect, 0, 0, F(10), F(20)}));
  Add(path, kPDEClosePath);
  EXPECT_EQ(PDEPathGetData(path, nullptr, 0), 24);
  EXPECT_RAISES(kErrBadParameter, Add(path, kPDEPathLastType));

  const OwnedPath curve;
  Add(curve, kPDECurveTo, {1, 2, 3, 4, 5.5, 6});
  int32_t two[2] = {};
  EXPECT_EQ(PDEPathGetData(curve, two, sizeof two), 28);  // the full length, though cut short
  EXPECT_EQ(two[0], kPDECurveTo);
  EXPECT_EQ(two[1], F(1));
  float floats[7] = {};
  // The two readers differ in what they return for a short buffer: the fixed one gives the full 28
  // bytes, the float one the 8 it copied. With no buffer both give 28.
  EXPECT_EQ(PDEPathGetDataFloat(curve, floats, 8), 8);  // the bytes copied
  EXPECT_EQ(PDEPathGetDataFloat(curve, nullptr, 0), 28);
  EXPECT_EQ(PDEPathGetDataFloat(curve, floats, sizeof floats), 28);
  // Operators are stored as numbers among the operands, so the first float is the curve operator
  // itself.
  EXPECT_EQ(floats[0], 2.0f);
  EXPECT_EQ(floats[5], 5.5f);

  const std::vector<int32_t> line = {kPDEMoveTo, F(1), F(2), kPDELineTo, F(3), F(4)};
  // The length is 27 bytes for six items; the three left over make no whole item and are ignored.
  PDEPathSetData(path, line.data(), static_cast<int32_t>(line.size() * 4) + 3);
  EXPECT_EQ(DataOf(path), line);
}

TEST_F(ContentTest, PathSetDataRefusesBadItemsAndKeepsTheOldOnes) {
  const OwnedPath path;
  Add(path, kPDEMoveTo, {1, 1});
  const std::vector<int32_t> before = DataOf(path);
  const std::vector<std::vector<int32_t>> bad = {
      {kPDEMoveTo, 0, 0, 9, 0, 0},  // an unknown operator
      {kPDEMoveTo, 0, 0, -1},
      {kPDEMoveTo, 0, 0, kPDECurveTo, 1, 2, 3},  // operands missing
      {kPDELineTo},
  };
  for (const auto& data : bad) {
    // Several lists start with a valid segment, so the whole list has to be checked before the old
    // data is replaced.
    EXPECT_RAISES(kErrBadParameter,
                  PDEPathSetData(path, data.data(), static_cast<int32_t>(data.size() * 4)));
    EXPECT_EQ(DataOf(path), before);
    // The stored form is checked alike, since every reader of the segments trusts them.
    std::vector<float> floats(data.begin(), data.end());
    EXPECT_RAISES(kErrBadParameter, PDEPathSetDataFloat(path, floats.data(),
                                                        static_cast<int32_t>(floats.size() * 4)));
    EXPECT_EQ(DataOf(path), before);
  }
  EXPECT_RAISES(kErrBadParameter, PDEPathSetData(path, nullptr, 8));
  EXPECT_RAISES(kErrBadParameter, PDEPathSetData(path, before.data(), 0));
  EXPECT_RAISES(kErrBadParameter, PDEPathSetDataFloat(path, nullptr, 8));
  const float good[] = {kPDELineTo, 7, 8};
  PDEPathSetDataFloat(path, good, sizeof good);
  EXPECT_EQ(DataOf(path), (std::vector<int32_t>{kPDELineTo, F(7), F(8)}));
  // Without a stroke the box still gets a quarter unit on each side, so the single point (7, 8)
  // spans 6.75 to 7.25 and 7.75 to 8.25.
  ExpectBox(BoxOf(path), 6.75, 8.25, 7.25, 7.75);
}

// The margin depends on the segments as well as the width. At width 2 a rectangle operator gets
// half the width times the root of 2, while the same outline drawn as lines gets 5. A single line
// has no join and gets half its width, and paths that are not stroked get 0.25.
TEST_F(ContentTest, PathBoxesAllowForTheStroke) {
  const double r2 = std::sqrt(2.0);
  const struct {
    std::vector<std::pair<uint32_t, std::vector<double>>> segments;
    uint32_t paint;
    double width, miter;
    // In the last case the box covers the control point (20, 30) and not just the curve, whose
    // highest point is about y = 13.3.
    double left, top, right, bottom;
  } cases[] = {
      {{{kPDERect, {0, 0, 100, 50}}}, kPDEStroke, 2, 10, -r2, 50 + r2, 100 + r2, -r2},
      {{{kPDEMoveTo, {0, 0}},
        {kPDELineTo, {100, 0}},
        {kPDELineTo, {100, 50}},
        {kPDELineTo, {0, 50}},
        {kPDEClosePath, {}}},
       kPDEStroke,
       2,
       10,
       -5,
       55,
       105,
       -5},
      {{{kPDEMoveTo, {0, 0}}, {kPDELineTo, {10, 10}}}, kPDEStroke, 4, 10, -2, 12, 12, -2},
      {{{kPDEMoveTo, {0, 0}}, {kPDELineTo, {10, 10}}}, kPDEFill, 4, 10, -.25, 10.25, 10.25, -.25},
      {{{kPDEMoveTo, {0, 0}}, {kPDELineTo, {10, 10}}},
       kPDEStroke,
       4,
       0,
       -2 * r2,
       10 + 2 * r2,
       10 + 2 * r2,
       -2 * r2},
      {{{kPDEMoveTo, {0, 0}}, {kPDECurveToV, {20, 30, 10, 0}}}, 0, 4, 10, -.25, 30.25, 20.25, -.25},
  };
  for (const auto& c : cases) {
    const OwnedPath path;
    for (const auto& [op, values] : c.segments) Add(path, op, values);
    SetStroke(path, c.width, c.miter);
    PDEPathSetPaintOp(path, c.paint);
    ExpectBox(BoxOf(path), c.left, c.top, c.right, c.bottom);
  }

  // The box follows the stroke flag and the matrix.
  const OwnedPath path;
  Add(path, kPDEMoveTo, {0, 0});
  Add(path, kPDELineTo, {10, 0});
  SetStroke(path, 4, 10);
  PDEPathSetPaintOp(path, kPDEFill);
  ExpectBox(BoxOf(path), -.25, .25, 10.25, -.25);
  PDEPathSetPaintOp(path, kPDEFill | kPDEStroke);
  ExpectBox(BoxOf(path), -2, 2, 12, -2);
  // The margin is added before the matrix applies: x runs from -2 to 12, which doubled and moved
  // by 100 gives 96 to 124, and y from -2 to 2, which moved by 50 gives 48 to 52.
  PDEElementSetMatrix(path.element(), {F(2), 0, 0, F(1), F(100), F(50)});
  ExpectBox(BoxOf(path), 96, 52, 124, 48);
  Add(path, kPDELineTo, {10, 10});  // two lines now: the miter allowance, 2 x 5
  // The margin of 10 turns 0 to 10 into -10 to 20 on both axes, hence 80 to 140 and 40 to 70 after
  // the matrix.
  ExpectBox(BoxOf(path), 80, 70, 140, 40);
}

TEST_F(ContentTest, PathHitTests) {
  const OwnedPath frame;  // a 100 x 50 rectangle with a 50 x 30 hole
  // Both rectangles run in the same direction, so the nonzero rule of kPDEFill counts the hole as
  // filled; only the even-odd rule leaves it out.
  Add(frame, kPDERect, {0, 0, 100, 50});
  Add(frame, kPDERect, {25, 10, 50, 30});
  const KSFixedPoint on_body = {F(10), F(25)}, in_hole = {F(50), F(25)}, on_edge = {F(0), F(25)};
  const KSFixedRect body = {F(5), F(45), F(15), F(5)}, hole = {F(30), F(35), F(70), F(15)};
  const struct {
    uint32_t paint;
    bool at_body, at_hole, at_edge, over_body, over_hole;
  } cases[] = {
      {0, false, false, false, false, false},
      {kPDEFill, true, true, true, true, true},
      {kPDEEoFill, true, false, true, true, false},
      {kPDEStroke, false, false, true, false, false},
      {kPDEStroke | kPDEEoFill, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    PDEPathSetPaintOp(frame, c.paint);
    EXPECT_EQ(PDEElementIsAtPoint(frame.element(), on_body), c.at_body) << c.paint;
    EXPECT_EQ(PDEElementIsAtPoint(frame.element(), in_hole), c.at_hole) << c.paint;
    EXPECT_EQ(PDEElementIsAtPoint(frame.element(), on_edge), c.at_edge) << c.paint;
    EXPECT_EQ(PDEElementIsAtRect(frame.element(), body), c.over_body) << c.paint;
    EXPECT_EQ(PDEElementIsAtRect(frame.element(), hole), c.over_hole) << c.paint;
  }
  PDEPathSetPaintOp(frame, kPDEStroke);
  EXPECT_FALSE(PDEElementIsAtPoint(frame.element(), {F(200), F(25)}));
  EXPECT_FALSE(PDEElementIsAtRect(frame.element(), {F(10), F(10), F(10), F(20)}));  // no width
  // No edge crosses this rectangle, yet it counts because it contains the whole path.
  EXPECT_TRUE(PDEElementIsAtRect(frame.element(), {F(-5), F(60), F(110), F(-5)}));  // holds it
  // The stroke's width, far from the origin where the scale is coarse.
  PDEElementSetMatrix(frame.element(), {F(1), 0, 0, F(1), F(20000), F(0)});
  // The right edge now lies at x = 20100 and the stroke reaches 3 to each side, to 20103. The
  // rectangle starting at 20102 touches it and the one starting at 20110 does not.
  SetStroke(frame, 6, 10);
  EXPECT_TRUE(PDEElementIsAtRect(frame.element(), {F(20102), F(30), F(20104), F(20)}));
  EXPECT_FALSE(PDEElementIsAtRect(frame.element(), {F(20110), F(30), F(20112), F(20)}));
}

// The answers are not checked; the test passes when the calls return. Infinite, NaN and huge
// operands are accepted by the setter, which refuses only a malformed list.
TEST_F(ContentTest, PathHitTestsSurviveHostileSegments) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> hostile = {
      {kPDEMoveTo, 0, 0, kPDELineTo, 1e30f, 1e30f},
      {kPDEMoveTo, 0, 0, kPDELineTo, inf, 5, kPDECurveTo, 1, 2, 3, 4, std::nanf(""), 6},
      {kPDERect, -1e20f, -1e20f, 2e20f, 2e20f},
  };
  for (const auto& items : hostile) {
    const OwnedPath path;
    PDEPathSetDataFloat(path, items.data(), static_cast<int32_t>(items.size() * 4));
    PDEGraphicState state;
    PDEElementGetGState(path.element(), &state, sizeof state);
    state.line_width = F(3);
    state.dash.count = 11;
    // This is the raw value 1, or 1/65536 of a unit. Walking every dash of a line of just 10 units
    // would take 655360 steps, and the lines here are far longer.
    for (KSFixed& length : state.dash.lengths) length = 1;  // far finer than a pixel
    PDEElementSetGState(path.element(), &state, sizeof state);
    PDEPathSetPaintOp(path, kPDEStroke | kPDEFill);
    PDEElementIsAtPoint(path.element(), {F(1), F(1)});
    PDEElementIsAtRect(path.element(), {F(-30000), F(30000), F(30000), F(-30000)});
  }
}

TEST_F(ContentTest, PathCopiesDumpsAndChecks) {
  const OwnedPath path;
  Add(path, kPDEMoveTo, {1.5, 2});
  Add(path, kPDELineTo, {-3, 4});
  // The extra bit 0x100 must survive both the setter and the copy.
  PDEPathSetPaintOp(path, kPDEStroke | kPDEFill | 0x100);
  PDEElement copy = PDEElementCopy(path.element(), 0);
  EXPECT_EQ(PDEPathGetPaintOp(reinterpret_cast<PDEPath>(copy)), kPDEStroke | kPDEFill | 0x100u);
  EXPECT_EQ(DataOf(reinterpret_cast<PDEPath>(copy)), DataOf(path));
  PDERelease(reinterpret_cast<PDEObject>(copy));

  std::vector<std::string> lines;
  PDEObjectDump(
      reinterpret_cast<PDEObject>(path.path), 0,
      [](PDEObject, const char* text, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(text);
      },
      &lines);
  // Lines are counted from the end, since the dump writes others before the path's own.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "Op: stroke fill \tSize: 24 { ");
  // The dump prints whole numbers, so 1.5 appears as 1.
  EXPECT_EQ(lines[lines.size() - 3], "MoveTo: 1 2 \t");
  EXPECT_EQ(lines[lines.size() - 2], "LineTo: -3 4 \t");
  EXPECT_EQ(lines.back(), "}");

  PDEContent content = PDEContentCreate();
  // The cast compiles for any object; the type is checked at run time and a content is refused.
  EXPECT_RAISES(kErrPDEWrongType, PDEPathGetPaintOp(reinterpret_cast<PDEPath>(content)));
  EXPECT_RAISES(kErrPDEWrongType, PDEPathGetData(reinterpret_cast<PDEPath>(content), nullptr, 0));
  PDERelease(reinterpret_cast<PDEObject>(content));
}

}  // namespace
}  // namespace zolf::test
