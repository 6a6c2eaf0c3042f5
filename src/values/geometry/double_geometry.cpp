#include "values/geometry/double_geometry.h"

#include <algorithm>

#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

template <class To, class From, class Convert>
To ConvertMatrix(const From& m, Convert convert) {
  return {convert(m.a), convert(m.b), convert(m.c), convert(m.d), convert(m.h), convert(m.v)};
}

template <class To, class From, class Convert>
To ConvertRect(const From& r, Convert convert) {
  return {convert(r.left), convert(r.top), convert(r.right), convert(r.bottom)};
}

}  // namespace

void KSDoubleMatrixConcat(KSDoubleMatrix* result, const KSDoubleMatrix* m1,
                          const KSDoubleMatrix* m2) {
  Require(result && m1 && m2);
  if (KSDoubleMatrixIsIdentity(*m1)) {
    *result = *m2;
  } else if (KSDoubleMatrixIsIdentity(*m2)) {
    *result = *m1;
  } else {
    // Every term, as for fixed-point matrices: a skipped one could change the sign of a zero.
    // `inner` applies first.
    const KSDoubleMatrix& outer = *m1;
    const KSDoubleMatrix& inner = *m2;
    *result = {inner.a * outer.a + inner.b * outer.c,
               inner.a * outer.b + inner.b * outer.d,
               inner.c * outer.a + inner.d * outer.c,
               inner.c * outer.b + inner.d * outer.d,
               inner.h * outer.a + inner.v * outer.c + outer.h,
               inner.h * outer.b + inner.v * outer.d + outer.v};
  }
}

void KSDoubleMatrixInvert(KSDoubleMatrix* result, const KSDoubleMatrix* m) {
  Require(result && m);
  *result = KSDoubleMatrixIsIdentity(*m) ? *m : KSDoubleMatrixInverse(*m);
}

void KSDoubleMatrixTransform(KSDoublePoint* result, const KSDoubleMatrix* m,
                             const KSDoublePoint* point) {
  Require(result && m && point);
  *result = KSDoublePointTransform(*m, *point);
}

void KSDoubleMatrixTransformRect(KSDoubleRect* result, const KSDoubleMatrix* m,
                                 const KSDoubleRect* rect) {
  Require(result && m && rect);
  const KSDoublePoint p = KSDoublePointTransform(*m, {rect->left, rect->top});
  const KSDoublePoint q = KSDoublePointTransform(*m, {rect->right, rect->top});
  const KSDoublePoint r = KSDoublePointTransform(*m, {rect->right, rect->bottom});
  const KSDoublePoint s = KSDoublePointTransform(*m, {rect->left, rect->bottom});
  const auto [left, right] = std::minmax({p.h, q.h, r.h, s.h});
  const auto [bottom, top] = std::minmax({p.v, q.v, r.v, s.v});
  *result = {left, top, right, bottom};
}

bool KSDoubleMatrixEqual(const KSDoubleMatrix* m1, const KSDoubleMatrix* m2) {
  if (!m1 || !m2) return m1 == m2;
  return m1->a == m2->a && m1->b == m2->b && m1->c == m2->c && m1->d == m2->d && m1->h == m2->h &&
         m1->v == m2->v;
}

bool KSDoubleRectEqual(const KSDoubleRect* r1, const KSDoubleRect* r2) {
  if (!r1 || !r2) return r1 == r2;
  return r1->left == r2->left && r1->top == r2->top && r1->right == r2->right &&
         r1->bottom == r2->bottom;
}

bool KSDoubleMatrixIsIdentity(const KSDoubleMatrix& m) {
  return KSDoubleMatrixEqual(&m, &kDoubleIdentity);
}

KSDoubleMatrix KSDoubleMatrixInverse(const KSDoubleMatrix& m) {
  const double determinant = m.a * m.d - m.b * m.c;
  if (determinant == 0) return kDoubleIdentity;
  const double a = m.d / determinant;
  const double b = -m.b / determinant;
  const double c = -m.c / determinant;
  const double d = m.a / determinant;
  return {a, b, c, d, -(m.h * a + m.v * c), -(m.v * d + m.h * b)};
}

// Every term counts, so an infinite coordinate may make the other NaN: only vectors skip the cross
// terms of a matrix that does not turn.
KSDoublePoint KSDoublePointTransform(const KSDoubleMatrix& m, KSDoublePoint point) {
  return {point.v * m.c + point.h * m.a + m.h, point.v * m.d + point.h * m.b + m.v};
}

KSDoublePoint KSDoubleVectorTransform(const KSDoubleMatrix& m, KSDoublePoint vector) {
  // Skipping the cross terms keeps an infinite coordinate from turning the other into NaN, and a
  // zero coordinate is left as it is.
  if (m.b == 0 && m.c == 0) {
    return {vector.h == 0 ? vector.h : vector.h * m.a, vector.v == 0 ? vector.v : vector.v * m.d};
  }
  return {vector.v * m.c + vector.h * m.a, vector.v * m.d + vector.h * m.b};
}

void KSDoubleMatrixPreTranslate(KSDoubleMatrix& m, double dx, double dy) {
  const KSDoublePoint origin = KSDoublePointTransform(m, {dx, dy});
  m.h = origin.h;
  m.v = origin.v;
}

void KSDoubleRectInset(KSDoubleRect& r, double dx, double dy) {
  r = {r.left + dx, r.top - dy, r.right - dx, r.bottom + dy};
}

KSDoubleMatrix KSFixedMatrixToDouble(const KSFixedMatrix& m) {
  return ConvertMatrix<KSDoubleMatrix>(m, KSFixedToDouble);
}

KSDoubleRect KSFixedRectToDouble(const KSFixedRect& r) {
  return ConvertRect<KSDoubleRect>(r, KSFixedToDouble);
}

KSFixedMatrix KSDoubleMatrixToFixed(const KSDoubleMatrix& m) {
  return ConvertMatrix<KSFixedMatrix>(m, KSDoubleToFixed);
}

KSFixedRect KSDoubleRectToFixed(const KSDoubleRect& r) {
  return ConvertRect<KSFixedRect>(r, KSDoubleToFixed);
}

KSDoubleMatrix KSFloatMatrixToDouble(const KSFloatMatrix& m) {
  return {m.a, m.b, m.c, m.d, m.h, m.v};
}

KSFloatMatrix KSDoubleMatrixToFloat(const KSDoubleMatrix& m) {
  return ConvertMatrix<KSFloatMatrix>(m, KSDoubleToFloatClamp);
}

}  // namespace zolf
