#include "values/geometry/fixed_geometry.h"

#include "runtime/error.h"
#include "values/geometry/float_geometry.h"

namespace zolf {
namespace {

// x * fx + y * fy + offset, with saturating products and a wrapping sum.
KSFixed Combine(KSFixed x, KSFixed fx, KSFixed y, KSFixed fy, KSFixed offset) {
  return static_cast<KSFixed>(int64_t{KSFixedMulFast(x, fx)} + KSFixedMulFast(y, fy) + offset);
}

KSFixedPoint Transform(const KSFixedMatrix& m, KSFixedPoint p) {
  return {Combine(p.h, m.a, p.v, m.c, m.h), Combine(p.h, m.b, p.v, m.d, m.v)};
}

}  // namespace

bool KSFixedMatrixEqual(const KSFixedMatrix& m1, const KSFixedMatrix& m2) {
  return m1.a == m2.a && m1.b == m2.b && m1.c == m2.c && m1.d == m2.d && m1.h == m2.h &&
         m1.v == m2.v;
}

KSFixedPoint KSFixedMatrixTransformDelta(const KSFixedMatrix& m, KSFixedPoint delta) {
  return Transform({m.a, m.b, m.c, m.d, 0, 0}, delta);
}

KSFixedQuad KSFixedMatrixTransformQuad(const KSFixedMatrix& m, const KSFixedQuad& quad) {
  return {Transform(m, quad.tl), Transform(m, quad.tr), Transform(m, quad.bl),
          Transform(m, quad.br)};
}

void KSFixedMatrixScale(KSFixedMatrix& m, KSFixed sx, KSFixed sy) {
  const KSFixedMatrix scale = {sx, 0, 0, sy, 0, 0};
  KSFixedMatrixConcat(&m, &scale, &m);
}

void KSFixedMatrixTranslate(KSFixedMatrix& m, KSFixed dx, KSFixed dy) {
  m.h = static_cast<KSFixed>(int64_t{m.h} + dx);
  m.v = static_cast<KSFixed>(int64_t{m.v} + dy);
}

void KSFixedMatrixPreTranslate(KSFixedMatrix& m, KSFixed dx, KSFixed dy) {
  const KSFixedPoint origin = Transform(m, {dx, dy});
  m.h = origin.h;
  m.v = origin.v;
}

}  // namespace zolf

using namespace zolf;

void KSFixedMatrixConcat(KSFixedMatrix* result, const KSFixedMatrix* m1, const KSFixedMatrix* m2) {
  Guard([&] {
    Require(result && m1 && m2);
    const KSFixedPoint x_axis = KSFixedMatrixTransformDelta(*m1, {m2->a, m2->b});
    const KSFixedPoint y_axis = KSFixedMatrixTransformDelta(*m1, {m2->c, m2->d});
    const KSFixedPoint origin = Transform(*m1, {m2->h, m2->v});
    *result = {x_axis.h, x_axis.v, y_axis.h, y_axis.v, origin.h, origin.v};
  });
}

void KSFixedMatrixInvert(KSFixedMatrix* result, const KSFixedMatrix* m) {
  Guard([&] {
    Require(result && m);
    const KSFloatMatrix f = KSFloatMatrixFromFixed(*m);
    const float determinant = f.a * f.d - f.b * f.c;
    if (determinant == 0) {
      *result = kFixedIdentity;
      return;
    }
    const float a = f.d / determinant;
    const float b = -f.b / determinant;
    const float c = -f.c / determinant;
    const float d = f.a / determinant;
    *result = KSFixedMatrixFromFloat({a, b, c, d, -(a * f.h + c * f.v), -(d * f.v + b * f.h)});
  });
}

void KSFixedMatrixTransform(KSFixedPoint* result, const KSFixedMatrix* m,
                            const KSFixedPoint* point) {
  Guard([&] {
    Require(result && m && point);
    *result = Transform(*m, *point);
  });
}

void KSFixedMatrixTransformRect(KSFixedRect* result, const KSFixedMatrix* m,
                                const KSFixedRect* rect) {
  Guard([&] {
    Require(result && m && rect);
    *result = KSFixedQuadBounds(KSFixedMatrixTransformQuad(*m, KSFixedRectToQuad(*rect)));
  });
}
