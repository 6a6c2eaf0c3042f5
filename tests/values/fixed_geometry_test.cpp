// Fixed-point matrices, rectangles, quadrilaterals and segments.

#include "values/geometry/fixed_geometry.h"
#include "support/library.h"
#include "zolf/geometry.h"

namespace zolf {
namespace {

// Makes a 16.16 value: 0.5 becomes 32768. The cast drops what is left below 1/65536, and the value
// must stay under 32768 to fit.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

KSFixedMatrix M(double a, double b, double c, double d, double h, double v) {
  return {F(a), F(b), F(c), F(d), F(h), F(v)};
}

KSFixedPoint P(double h, double v) { return {F(h), F(v)}; }

void ExpectMatrix(const KSFixedMatrix& got, const KSFixedMatrix& expected) {
  EXPECT_TRUE(KSFixedMatrixEqual(got, expected))
      << got.a << ' ' << got.b << ' ' << got.c << ' ' << got.d << ' ' << got.h << ' ' << got.v;
}

TEST(FixedGeometry, Matrices) {
  KSFixedMatrix result;
  const KSFixedMatrix scale = M(2, 0, 0, 2, 10, 0), shift = M(1, 0, 0, 1, 5, 0);
  // The second operand acts first: h becomes h + 5, then 2 * (h + 5) + 10, which gives the offset
  // of 20. The other order would give 15.
  KSFixedMatrixConcat(&result, &scale, &shift);
  ExpectMatrix(result, M(2, 0, 0, 2, 20, 0));
  const KSFixedMatrix quarter = M(0, 1, -1, 0, 0, 0);
  KSFixedMatrixConcat(&result, &quarter, &quarter);
  ExpectMatrix(result, M(-1, 0, 0, -1, 0, 0));

  const KSFixedMatrix invertible = M(2, 0, 0, 4, 10, 20), singular = M(1, 2, 2, 4, 0, 0);
  // The inverse must undo the offset as well: -10 / 2 and -20 / 4 are both -5.
  KSFixedMatrixInvert(&result, &invertible);
  ExpectMatrix(result, M(0.5, 0, 0, 0.25, -5, -5));
  // The determinant is 1 * 4 - 2 * 2 = 0, and a matrix without an inverse yields the identity, not
  // an error.
  KSFixedMatrixInvert(&result, &singular);
  ExpectMatrix(result, kFixedIdentity);

  const KSFixedRect rect = {F(0), F(20), F(10), F(0)};
  KSFixedRect mapped;
  // The quarter turn sends (h, v) to (-v, h), so v from 0 to 20 becomes h from -20 to 0. The
  // mapped corners have to be sorted again into left, top, right and bottom.
  KSFixedMatrixTransformRect(&mapped, &quarter, &rect);
  EXPECT_TRUE(KSFixedRectEqual(mapped, {F(-20), F(10), F(0), F(0)}));
}

TEST(FixedGeometry, TheExportsRefuseAMissingRecord) {
  KSFixedMatrix m = kFixedIdentity;
  KSFixedPoint point = {0, 0};
  KSFixedRect rect = {0, 0, 0, 0};
  EXPECT_RAISES(kErrBadParameter, KSFixedMatrixConcat(nullptr, &m, &m));
  EXPECT_RAISES(kErrBadParameter, KSFixedMatrixConcat(&m, &m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSFixedMatrixInvert(&m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSFixedMatrixTransform(&point, &m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSFixedMatrixTransformRect(&rect, nullptr, &rect));
  // The matrix was the output of two refused calls, and it must come through them unchanged.
  ExpectMatrix(m, kFixedIdentity);
}

TEST(FixedGeometry, RectanglesOwnTheirEdges) {
  EXPECT_TRUE(KSFixedRectIsEmpty({F(5), F(5), F(5), F(0)}));
  const KSFixedRect left = {F(0), F(10), F(10), F(0)}, right = {F(10), F(10), F(20), F(0)};
  EXPECT_TRUE(KSFixedPointInRect(P(10, 5), left));
  // The rectangles share only the edge at h = 10. That counts as touching, but the common part has
  // no width, so KSFixedRectIntersect returns false.
  EXPECT_TRUE(KSFixedRectsIntersect(left, right));
  KSFixedRect common;
  EXPECT_FALSE(KSFixedRectIntersect(common, left, right));
  // Halves round upwards, also below zero: 1.5 gives 2, and -1.5 gives -1.
  const KSInt16Rect rounded = KSFixedRectToInt16Rect({F(1.5), F(3.49), F(2.5), F(-1.5)});
  EXPECT_EQ(rounded.left, 2);
  EXPECT_EQ(rounded.bottom, -1);
  EXPECT_EQ(rounded.right, 3);
  EXPECT_EQ(rounded.top, 3);
}

TEST(FixedGeometry, SegmentsAndQuads) {
  const SegmentIntersection cross =
      KSFixedSegmentsIntersect(P(0, 0), P(10, 10), P(0, 10), P(10, 0));
  EXPECT_EQ(cross.kind, SegmentIntersection::kCrossing);
  EXPECT_EQ(cross.point.h, F(5));
  EXPECT_EQ(cross.point.v, F(5));
  const SegmentIntersection along = KSFixedSegmentsIntersect(P(0, 0), P(10, 0), P(5, 0), P(20, 0));
  EXPECT_EQ(along.kind, SegmentIntersection::kCollinear);
  // For collinear segments the point is not the start of the overlap, which lies at h = 5.
  EXPECT_EQ(along.point.h, 0);
  // The first segment's line would meet the second at (2, 2), but the segment itself ends at (1,
  // 1).
  EXPECT_EQ(KSFixedSegmentsIntersect(P(0, 0), P(1, 1), P(2, 2), P(3, 0)).kind,
            SegmentIntersection::kNone);
  // Far apart, so that the products need more than 32 bits.
  EXPECT_EQ(KSFixedSegmentsIntersect(P(-30000, -30000), P(30000, 30000), P(-30000, 30000),
                                     P(30000, -30000))
                .kind,
            SegmentIntersection::kCrossing);

  const KSFixedQuad quad = KSFixedRectToQuad({F(0), F(10), F(10), F(0)});
  EXPECT_TRUE(KSFixedPointInQuad(P(5, 5), quad));
  EXPECT_FALSE(KSFixedPointInQuad(P(15, 5), quad));
  // A point on an edge counts as inside.
  EXPECT_TRUE(KSFixedPointInQuad(P(5, 10), quad));
  const KSFixedQuad far = KSFixedRectToQuad({F(100), F(110), F(110), F(100)});
  EXPECT_TRUE(KSFixedPointInQuad(P(105, 105), far));
  // This point is level with the quadrilateral but to the left of it.
  EXPECT_FALSE(KSFixedPointInQuad(P(50, 105), far));
}

}  // namespace
}  // namespace zolf
