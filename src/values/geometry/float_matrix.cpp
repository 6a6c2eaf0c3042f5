/*
 * Builds, combines and inverts 2D affine matrices, under which a point (x, y) lands at (a*x + c*y
 * + h, b*x + d*y + v). The functions return new values and share no state. The order of operands
 * carries the meaning: in a concatenation the first matrix acts on a point before the second.
 * KSFloatMatrixTranslate and KSFloatMatrixPostScale act after the given matrix, whereas the
 * pre-translation, scale and rotations act before it.
 */
#include <algorithm>
#include <limits>
#include <numbers>

#include "values/geometry/fixed.h"
#include "values/geometry/float_geometry.h"

namespace zolf {

// Solves the two equations for the source point without building an inverse matrix. The divisor is
// the negated determinant, and the numerators are negated to match. With m = {2, 0, 0, 4, 10, 20},
// the point (14, 28) gives -16 / -8 in both places, so (2, 2). A zero divisor yields infinities or
// NaN, not the identity fallback of KSFloatMatrixInvert.
KSFloatPoint KSFloatPointInverseTransform(KSFloatPoint p, const KSFloatMatrix& m) {
  const float divisor = m.b * m.c - m.a * m.d;
  return {(p.y * m.c - p.x * m.d - m.v * m.c + m.h * m.d) / divisor,
          (p.x * m.b - p.y * m.a - m.h * m.b + m.v * m.a) / divisor};
}

bool KSFloatMatrixEqual(const KSFloatMatrix& m1, const KSFloatMatrix& m2) {
  return m1.a == m2.a && m1.b == m2.b && m1.c == m2.c && m1.d == m2.d && m1.h == m2.h &&
         m1.v == m2.v;
}

bool KSFloatMatrixIsSingular(const KSFloatMatrix& m) { return m.a * m.d == m.b * m.c; }

KSFloatMatrix KSFloatMatrixFromFixed(const KSFixedMatrix& m) {
  return {KSFixedToFloat(m.a), KSFixedToFloat(m.b), KSFixedToFloat(m.c),
          KSFixedToFloat(m.d), KSFixedToFloat(m.h), KSFixedToFloat(m.v)};
}

KSFixedMatrix KSFixedMatrixFromFloat(const KSFloatMatrix& m) {
  return {KSFloatToFixedRound(m.a), KSFloatToFixedRound(m.b), KSFloatToFixedRound(m.c),
          KSFloatToFixedRound(m.d), KSFloatToFixedRound(m.h), KSFloatToFixedRound(m.v)};
}

KSFloatMatrix KSFloatMatrixConcat(const KSFloatMatrix& first, const KSFloatMatrix& second) {
  // Returning the other operand keeps its entries bit for bit, with no rounding from the products.
  if (KSFloatMatrixEqual(first, kFloatIdentity)) return second;
  if (KSFloatMatrixEqual(second, kFloatIdentity)) return first;
  return KSRealMatrixConcat(first, second);
}

KSFloatMatrix KSRealMatrixConcat(const KSFloatMatrix& first, const KSFloatMatrix& second) {
  // The axes go through as vectors, which the translation of second must not shift; only the
  // origin is a point.
  const KSFloatPoint x_axis = KSFloatVectorTransform({first.a, first.b}, second);
  const KSFloatPoint y_axis = KSFloatVectorTransform({first.c, first.d}, second);
  const KSFloatPoint origin = KSFloatPointTransform({first.h, first.v}, second);
  return {x_axis.x, x_axis.y, y_axis.x, y_axis.y, origin.x, origin.y};
}

KSFloatMatrix KSFloatMatrixInvert(const KSFloatMatrix& m) {
  if (KSFloatMatrixEqual(m, kFloatIdentity)) return m;
  const float determinant = m.a * m.d - m.b * m.c;
  const float magnitude = std::fabs(determinant);
  const float largest = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
  // Below 1, dividing by the determinant enlarges the entries, so the largest quotient must stay
  // under the float maximum. The test multiplies instead of dividing and so cannot overflow
  // itself. A determinant of zero or NaN fails it, and the caller gets the identity.
  const bool quotients_fit =
      magnitude >= 1 || magnitude * std::numeric_limits<float>::max() > largest;
  if (!quotients_fit) return kFloatIdentity;

  const float scale = 1 / determinant;
  const float a = m.d * scale;
  const float b = -(m.b * scale);
  const float c = -(m.c * scale);
  const float d = m.a * scale;
  // Uses the entries already inverted: {2, 0, 0, 4, 10, 20} has a = 0.5 and d = 0.25, hence a
  // translation of (-5, -5).
  return {a, b, c, d, -(m.h * a) - m.v * c, -(m.h * b) - m.v * d};
}

KSFloatQuad KSFloatMatrixTransformQuad(KSFloatQuad quad, const KSFloatMatrix& m) {
  for (KSFloatPoint& point : quad) point = KSFloatPointTransform(point, m);
  return quad;
}

KSFloatMatrix KSFloatMatrixTranslate(KSFloatMatrix m, float dx, float dy) {
  m.h += dx;
  m.v += dy;
  return m;
}

// The scale follows m, so the translation is scaled too; KSFloatMatrixScale leaves it alone.
KSFloatMatrix KSFloatMatrixPostScale(const KSFloatMatrix& m, float sx, float sy) {
  return {m.a * sx, m.b * sy, m.c * sx, m.d * sy, m.h * sx, m.v * sy};
}

KSFloatMatrix KSFloatMatrixPreTranslate(KSFloatMatrix m, float dx, float dy) {
  // The offset is given in the source space of m and must pass through its linear part before it
  // can be added to h and v.
  const KSFloatPoint shift = KSFloatVectorTransform({dx, dy}, m);
  return KSFloatMatrixTranslate(m, shift.x, shift.y);
}

KSFloatMatrix KSFloatMatrixScale(const KSFloatMatrix& m, float sx, float sy) {
  return {m.a * sx, m.b * sx, m.c * sy, m.d * sy, m.h, m.v};
}

KSFloatMatrix KSFloatMatrixRotate(const KSFloatMatrix& m, int32_t degrees) {
  // Quarter turns only swap and negate entries, which keeps them exact. The remainder keeps its
  // sign, so -90 takes the general path.
  switch (degrees % 360) {
    case 0:
      return m;
    case 90:
      return {m.c, m.d, -m.a, -m.b, m.h, m.v};
    case 180:
      return {-m.a, -m.b, -m.c, -m.d, m.h, m.v};
    case 270:
      return {-m.c, -m.d, m.a, m.b, m.h, m.v};
    default:
      return KSFloatMatrixRotateAngle(m, static_cast<float>(degrees));
  }
}

KSFloatMatrix KSFloatMatrixRotateAngle(const KSFloatMatrix& m, float degrees) {
  if (degrees == 0) return m;
  const double radians = degrees * (std::numbers::pi / 180);
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  const auto mix = [&](float along, float across) {
    return static_cast<float>(along * cosine + across * sine);
  };
  return {mix(m.a, m.c), mix(m.b, m.d), mix(m.c, -m.a), mix(m.d, -m.b), m.h, m.v};
}

KSFloatMatrix KSFloatMatrixScaleRotateAbout(KSFloatPoint center, float scale, float degrees) {
  const KSFloatMatrix scaled = {scale, 0, 0, scale, center.x, center.y};
  // Read from the point's side: center moves to the origin, is turned and scaled there, and moves
  // back, so center maps to itself.
  return KSFloatMatrixPreTranslate(KSFloatMatrixRotateAngle(scaled, degrees), -center.x, -center.y);
}

}  // namespace zolf
