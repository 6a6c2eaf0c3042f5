/*
 * Turns the segment data of path elements into geometry that can be intersected with regions, and
 * measures the result. The data is a flat run of 32-bit words, each operator followed by its
 * operands in 16.16 fixed point. PathElementArea copies those words out, builds a path from them,
 * fills or strokes it according to the paint operator, and applies the element's matrix last. Area
 * and BoundsMeet then work on such areas in floating point.
 */
#include "marking/redaction/path_area.h"

#include <cmath>

#include "content/model/element.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

double Fixed(int32_t word) { return KSFixedToDouble(word); }

// Twice the signed area of the ring of points first to last - 1, closed back to its first point.
double RingArea(const vexel::AreaPathData& data, size_t first, size_t last) {
  // Fewer than two points enclose nothing; this also covers the empty ranges that Area passes
  // after a close.
  if (last < first + 2) return 0;
  // In double: float products of page coordinates are a sixty-fourth of a unit apart.
  const auto x = [&](size_t i) { return double{data.coordinates[2 * i]}; };
  const auto y = [&](size_t i) { return double{data.coordinates[2 * i + 1]}; };
  // The sum starts with the edge from the last point back to the first, and the loop adds the
  // others. The square (0,0), (10,0), (10,10), (0,10) gives 200, and the same ring walked the
  // other way gives -200.
  double twice = x(last - 1) * y(first) - x(first) * y(last - 1);
  for (size_t i = first; i + 1 < last; ++i) twice += x(i) * y(i + 1) - x(i + 1) * y(i);
  return twice;
}

}  // namespace

// Operand counts are in words, without the operator itself, so a walk steps by one more than this.
// A close has no operands and gives 0, as does an unknown operator.
size_t OperandWords(int32_t op) {
  return op == kPDEMoveTo || op == kPDELineTo                         ? 2
         : op == kPDECurveTo                                          ? 6
         : op == kPDECurveToV || op == kPDECurveToY || op == kPDERect ? 4
                                                                      : 0;
}

// Splits the data before each move or rectangle; a move, a line and a rectangle give spans of 6
// and 5 words. Segments that follow a rectangle stay in its span. The spans point into `data`,
// which must outlive them.
Vector<std::span<const int32_t>> Subpaths(std::span<const int32_t> data) {
  Vector<std::span<const int32_t>> subpaths;
  size_t begin = 0;
  for (size_t i = 0; i < data.size(); i += 1 + OperandWords(data[i])) {
    // The test against `begin` keeps an operator that opens the data from producing an empty span
    // ahead of it.
    if ((data[i] == kPDEMoveTo || data[i] == kPDERect) && i > begin) {
      subpaths.push_back(data.subspan(begin, i - begin));
      begin = i;
    }
  }
  if (begin < data.size()) subpaths.push_back(data.subspan(begin));
  return subpaths;
}

// ISO 32000-1, 8.5.2.
vexel::Path SegmentPath(std::span<const int32_t> data) {
  vexel::Path path;
  // `current` supplies the first control point of a V curve, and `start` is where a close returns
  // to, so both must follow every operator that moves the pen.
  vexel::Point current{}, start{};
  const auto point = [&](size_t i) { return vexel::Point{Fixed(data[i]), Fixed(data[i + 1])}; };
  for (size_t i = 0; i < data.size();) {
    const int32_t op = data[i++];
    // Data that ends in the middle of an operator's operands yields the path built up to that
    // operator, with no read past the end.
    const auto need = [&](size_t words) { return i + words <= data.size(); };
    switch (op) {
      case kPDEMoveTo:
        if (!need(2)) return path;
        current = start = point(i);
        path.MoveTo(current);
        i += 2;
        break;
      case kPDELineTo:
        if (!need(2)) return path;
        current = point(i);
        path.LineTo(current);
        i += 2;
        break;
      case kPDECurveTo:
        if (!need(6)) return path;
        path.CurveTo(point(i), point(i + 2), current = point(i + 4));
        i += 6;
        break;
      case kPDECurveToV:
        if (!need(4)) return path;
        // The V form leaves out its first control point, which is the current point; the Y form
        // below leaves out its second, which coincides with the end point.
        path.CurveTo(current, point(i), point(i + 2));
        current = point(i + 2);
        i += 4;
        break;
      case kPDECurveToY:
        if (!need(4)) return path;
        path.CurveTo(point(i), point(i + 2), point(i + 2));
        current = point(i + 2);
        i += 4;
        break;
      case kPDERect: {
        if (!need(4)) return path;
        path.AddRectangle(Fixed(data[i]), Fixed(data[i + 1]), Fixed(data[i + 2]),
                          Fixed(data[i + 3]));
        // A rectangle ends at the corner it was given, so a segment after it continues from there.
        current = start = point(i);
        i += 4;
        break;
      }
      case kPDEClosePath:
        path.Close();
        current = start;
        break;
      default:
        KSAssertFailed(__FILE__, __LINE__, "false");
        break;
    }
  }
  return path;
}

namespace {

// An element without a graphic state gets the default style. Lengths are in the path's own space,
// before the element's matrix.
vexel::StrokeStyle StrokeOf(PDEPath element) {
  vexel::StrokeStyle style;
  PDEGraphicState state;
  if (!PDEElementHasGState(reinterpret_cast<PDEElement>(element), &state, sizeof state)) {
    return style;
  }
  style.width = KSFixedToDouble(state.line_width);
  style.miter_limit = KSFixedToDouble(state.miter_limit);
  style.cap = state.line_cap == 1   ? vexel::LineCap::kRound
              : state.line_cap == 2 ? vexel::LineCap::kProjecting
                                    : vexel::LineCap::kButt;
  style.join = state.line_join == 1   ? vexel::LineJoin::kRound
               : state.line_join == 2 ? vexel::LineJoin::kBevel
                                      : vexel::LineJoin::kMiter;
  // The clamp bounds the loop whatever count the state carries: a negative count means no dashes,
  // and at most 11 lengths are read.
  for (int32_t i = 0; i < std::clamp(state.dash.count, 0, 11); ++i) {
    style.dashes.push_back(static_cast<float>(KSFixedToDouble(state.dash.lengths[i])));
  }
  style.dash_phase = KSFixedToDouble(state.dash.phase);
  return style;
}

}  // namespace

Vector<int32_t> PathData(PDEPath path) {
  // The first call only asks for the size, which is in bytes: 28 bytes are 7 words.
  const int32_t size = PDEPathGetData(path, nullptr, 0);
  Vector<int32_t> data;
  if (size <= 0) return data;
  if (size % 4 != 0) KSAssertFailed(__FILE__, __LINE__, "(dataSize % 4) == 0");
  // The buffer has one spare word; the second resize trims it to the words that were really read,
  // so no unfilled word is taken for an operator.
  data.resize(static_cast<size_t>(size) / 4 + 1);
  const int32_t read = PDEPathGetData(path, data.data(), size);
  data.resize(static_cast<size_t>(std::clamp(read, 0, size)) / 4);
  return data;
}

// Gives no area for a null element, for empty data or for a path with no segments. Callers must
// allow for none as well as for an area that is empty.
std::optional<vexel::AreaPath> PathElementArea(PDEPath element) {
  if (!element) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return std::nullopt;
  }
  const Vector<int32_t> data = PathData(element);
  if (data.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return std::nullopt;
  }
  const vexel::Path path = SegmentPath(data);
  if (path.empty()) return std::nullopt;
  const uint32_t paint = PDEPathGetPaintOp(element);
  // The matrix as it is drawn: in 16.16 a scale such as 0.1 grows by 6e-5, and a path of a
  // thousand units under it would reach past the cut that the clipper made in exact numbers.
  double m[6];
  PDEElementGetMatrixDouble(reinterpret_cast<PDEElement>(element), m);
  const vexel::Matrix matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
  const auto fill = vexel::AreaPath::FromPath(
      path, paint & kPDEEoFill ? vexel::FillRule::kEvenOdd : vexel::FillRule::kNonZero);
  vexel::AreaPath area = fill;
  if (paint & kPDEStroke) {
    const vexel::AreaPath outline = fill.Stroke(StrokeOf(element));
    // A path that is only stroked drops its interior, while one that is filled and stroked covers
    // both.
    area = paint & (kPDEFill | kPDEEoFill) ? fill.Union(outline) : outline;
  }
  // Transforming after stroking scales the line width along with the path: a width of 2 under a
  // scale of 3 paints 6 units.
  return area.Transform(matrix);
}

double Area(const vexel::AreaPath& area) {
  const vexel::AreaPathData data = area.GetPathData();
  double total = 0;
  size_t start = 0;
  // A ring ends at a close or at the next move, and the last one may end with the data. After a
  // close, `start` skips the close entry, so a following move adds an empty ring. A 10 by 10
  // square with a 4 by 4 hole sums to 200 - 32 = 168, halved to 84.
  for (size_t i = 0; i < data.size(); ++i) {
    if (data.kinds[i] == vexel::PointKind::kMove) {
      total += RingArea(data, start, i);
      start = i;
    } else if (data.kinds[i] == vexel::PointKind::kClose) {
      total += RingArea(data, start, i);
      start = i + 1;
    }
  }
  total += RingArea(data, start, data.size());
  // Outer rings and holes wind apart, so their signed areas add up to the area.
  return std::fabs(total) / 2;
}

// A cheap test to run before an exact intersection: false rules out a shared area, true does not
// prove one. Boxes that only touch, such as 0 to 10 and 10 to 20, do not meet.
bool BoundsMeet(const vexel::AreaPath& a, const vexel::AreaPath& b) {
  const vexel::Rect p = a.GetBoundingBox(), q = b.GetBoundingBox();
  return p.x1 > q.x0 && p.x0 < q.x1 && p.y1 > q.y0 && p.y0 < q.y1;
}

}  // namespace zolf::redaction
