// Fixed-point matrices, rectangles and quadrilaterals. Products saturate and sums wrap.
#pragma once

#include <cstdint>

#include "values/geometry/fixed.h"

namespace zolf {

// Matrices.

inline constexpr KSFixedMatrix kFixedIdentity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};

bool KSFixedMatrixEqual(const KSFixedMatrix& m1, const KSFixedMatrix& m2);
// Maps a displacement: h and v play no part.
KSFixedPoint KSFixedMatrixTransformDelta(const KSFixedMatrix& m, KSFixedPoint delta);
KSFixedQuad KSFixedMatrixTransformQuad(const KSFixedMatrix& m, const KSFixedQuad& quad);
// The scale and the translation apply after `m`; the pre-translation applies before it.
void KSFixedMatrixScale(KSFixedMatrix& m, KSFixed sx, KSFixed sy);
void KSFixedMatrixTranslate(KSFixedMatrix& m, KSFixed dx, KSFixed dy);
void KSFixedMatrixPreTranslate(KSFixedMatrix& m, KSFixed dx, KSFixed dy);

// Rectangles. Edges belong to a rectangle.

struct KSInt16Rect {
  int16_t left, bottom, right, top;
};

constexpr bool KSFixedRectIsEmpty(const KSFixedRect& r) {
  return r.left >= r.right || r.bottom >= r.top;
}

constexpr bool KSFixedRectEqual(const KSFixedRect& a, const KSFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr bool KSFixedPointInRect(KSFixedPoint p, const KSFixedRect& r) {
  return r.left <= p.h && p.h <= r.right && r.bottom <= p.v && p.v <= r.top;
}

bool KSFixedRectInRect(const KSFixedRect& inner, const KSFixedRect& outer);
bool KSFixedRectStrictlyInRect(const KSFixedRect& inner, const KSFixedRect& outer);
// Whether the two overlap or touch.
bool KSFixedRectsIntersect(const KSFixedRect& a, const KSFixedRect& b);
// Always writes `result`, which may be an operand; true when it is not empty.
bool KSFixedRectIntersect(KSFixedRect& result, const KSFixedRect& a, const KSFixedRect& b);
// An empty operand counts like any other.
[[nodiscard]] KSFixedRect KSFixedRectUnion(const KSFixedRect& a, const KSFixedRect& b);
void KSFixedRectAddPoint(KSFixedRect& r, KSFixedPoint point);
void KSFixedRectInset(KSFixedRect& r, KSFixed dx, KSFixed dy);
void KSFixedRectOutset(KSFixedRect& r, KSFixed dx, KSFixed dy);
void KSFixedRectOffset(KSFixedRect& r, KSFixed dx, KSFixed dy);
void KSFixedRectNormalize(KSFixedRect& r);
[[nodiscard]] KSFixedRect KSFixedRectNormalizedCopy(KSFixedRect r);
KSFixedPoint KSFixedRectCenter(const KSFixedRect& r);
KSFixedQuad KSFixedRectToQuad(const KSFixedRect& r);
KSInt16Rect KSFixedRectToInt16Rect(const KSFixedRect& r);

// Quadrilaterals and segments. Intersections are found on coordinates rounded to whole numbers.

struct SegmentIntersection {
  enum Kind { kNone, kCrossing, kCollinear };
  Kind kind = kNone;
  KSFixedPoint point = {0, 0};  // only of a crossing
};

SegmentIntersection KSFixedSegmentsIntersect(KSFixedPoint a0, KSFixedPoint a1, KSFixedPoint b0,
                                             KSFixedPoint b1);
KSFixedRect KSFixedQuadBounds(const KSFixedQuad& quad);
KSFixedPoint KSFixedQuadCenter(const KSFixedQuad& quad);
bool KSFixedPointInQuad(KSFixedPoint point, const KSFixedQuad& quad);
bool KSFixedQuadEdgesCrossSegment(KSFixedPoint p0, KSFixedPoint p1, const KSFixedQuad& quad);
bool KSFixedQuadsIntersect(const KSFixedQuad& a, const KSFixedQuad& b);

}  // namespace zolf
