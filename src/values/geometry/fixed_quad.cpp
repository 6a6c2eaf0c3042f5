#include <algorithm>
#include <array>
#include <cstdlib>

#include "values/geometry/fixed_geometry.h"

namespace zolf {
namespace {

// How far the line that tests a point reaches beyond the quad.
constexpr KSFixed kTestLineMargin = KSFixedFromInt(10);

struct WholePoint {
  int64_t x, y;
};

struct Edge {
  KSFixedPoint from, to;
  bool is_side;  // the left or the right edge
};

std::array<Edge, 4> EdgesOf(const KSFixedQuad& q) {
  return {{{q.bl, q.tl, true}, {q.bl, q.br, false}, {q.br, q.tr, true}, {q.tl, q.tr, false}}};
}

WholePoint Rounded(KSFixedPoint p) { return {KSFixedRoundToInt(p.h), KSFixedRoundToInt(p.v)}; }

bool RangesOverlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::min(a0, a1) <= std::max(b0, b1) && std::min(b0, b1) <= std::max(a0, a1);
}

bool IsFromZeroTo(int64_t value, int64_t end) { return RangesOverlap(value, value, 0, end); }

// Halves round away from zero.
int64_t DivideRounded(int64_t dividend, int64_t divisor) {
  const int64_t half = std::abs(divisor) / 2;
  return (dividend < 0 ? dividend - half : dividend + half) / divisor;
}

bool IsInsideEdge(KSFixedPoint p, const Edge& edge) {
  return edge.is_side ? edge.from.v < p.v && p.v < edge.to.v : edge.from.h < p.h && p.h < edge.to.h;
}

bool HasCornerIn(const KSFixedQuad& quad, const KSFixedQuad& other) {
  return KSFixedPointInQuad(quad.tl, other) || KSFixedPointInQuad(quad.tr, other) ||
         KSFixedPointInQuad(quad.br, other) || KSFixedPointInQuad(quad.bl, other);
}

KSFixed Mean(KSFixed a, KSFixed b, KSFixed c, KSFixed d) {
  return FloatToKSFixed(
      0.25 * (KSFixedToFloat(a) + KSFixedToFloat(b) + KSFixedToFloat(c) + KSFixedToFloat(d)));
}

}  // namespace

SegmentIntersection KSFixedSegmentsIntersect(KSFixedPoint a0, KSFixedPoint a1, KSFixedPoint b0,
                                             KSFixedPoint b1) {
  const WholePoint p0 = Rounded(a0), p1 = Rounded(a1), q0 = Rounded(b0), q1 = Rounded(b1);
  if (!RangesOverlap(p0.x, p1.x, q0.x, q1.x) || !RangesOverlap(p0.y, p1.y, q0.y, q1.y)) return {};

  const WholePoint first = {p1.x - p0.x, p1.y - p0.y};
  const WholePoint second = {q0.x - q1.x, q0.y - q1.y};
  const WholePoint gap = {p0.x - q0.x, p0.y - q0.y};
  // The lines meet at along_first / scale of the first segment, and likewise of the second.
  const int64_t scale = first.y * second.x - second.y * first.x;
  const int64_t along_first = gap.x * second.y - gap.y * second.x;
  const int64_t along_second = gap.y * first.x - gap.x * first.y;
  if (!IsFromZeroTo(along_first, scale) || !IsFromZeroTo(along_second, scale)) return {};
  if (scale == 0) return {SegmentIntersection::kCollinear};

  const int64_t x = p0.x + DivideRounded(along_first * first.x, scale);
  const int64_t y = p0.y + DivideRounded(along_first * first.y, scale);
  return {SegmentIntersection::kCrossing,
          {SaturateFixed(x * kKSFixedOne), SaturateFixed(y * kKSFixedOne)}};
}

KSFixedRect KSFixedQuadBounds(const KSFixedQuad& quad) {
  KSFixedRect bounds = {quad.tl.h, quad.tl.v, quad.tl.h, quad.tl.v};
  for (const KSFixedPoint corner : {quad.tr, quad.bl, quad.br}) KSFixedRectAddPoint(bounds, corner);
  return bounds;
}

KSFixedPoint KSFixedQuadCenter(const KSFixedQuad& q) {
  return {Mean(q.tr.h, q.tl.h, q.bl.h, q.br.h), Mean(q.tr.v, q.tl.v, q.bl.v, q.br.v)};
}

// Counts the edges that a horizontal line through the point crosses on either side of it.
bool KSFixedPointInQuad(KSFixedPoint point, const KSFixedQuad& quad) {
  const KSFixedRect bounds = KSFixedQuadBounds(quad);
  const KSFixedPoint right_end = {KSFixedAddSaturate(bounds.right, kTestLineMargin), point.v};
  const KSFixedPoint left_end = {KSFixedAddSaturate(bounds.left, -kTestLineMargin), point.v};
  int on_left = 0;
  int on_right = 0;
  for (const Edge& edge : EdgesOf(quad)) {
    const auto hit = KSFixedSegmentsIntersect(right_end, left_end, edge.from, edge.to);
    if (hit.kind == SegmentIntersection::kCollinear && IsInsideEdge(point, edge)) return true;
    if (hit.kind == SegmentIntersection::kCrossing) ++(hit.point.h < point.h ? on_left : on_right);
  }
  return (on_left % 2 != 0 || on_right % 2 != 0) && on_left != 0 && on_right != 0;
}

bool KSFixedQuadEdgesCrossSegment(KSFixedPoint p0, KSFixedPoint p1, const KSFixedQuad& quad) {
  return std::ranges::any_of(EdgesOf(quad), [&](const Edge& edge) {
    return KSFixedSegmentsIntersect(p0, p1, edge.from, edge.to).kind != SegmentIntersection::kNone;
  });
}

bool KSFixedQuadsIntersect(const KSFixedQuad& a, const KSFixedQuad& b) {
  for (const Edge& edge : EdgesOf(a)) {
    if (KSFixedQuadEdgesCrossSegment(edge.from, edge.to, b)) return true;
  }
  return HasCornerIn(a, b) || HasCornerIn(b, a);
}

}  // namespace zolf
