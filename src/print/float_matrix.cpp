/*
 * Composes, converts, inverts and applies affine matrices, storing each result in the caller's
 * matrix or point.
 */
#include "print/float_matrix.h"

namespace zolf::print {

void FloatMatrixConcat(KSFloatMatrix& m, const KSFloatMatrix& n) {
  // Built whole before m is assigned, so n may be m itself.
  const KSFloatMatrix r{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,
                        m.c * n.a + m.d * n.c,       m.c * n.b + m.d * n.d,
                        m.h * n.a + m.v * n.c + n.h, m.h * n.b + m.v * n.d + n.v};
  m = r;
}

void FloatMatrixFromFixed(const KSFixedMatrix& fixed, KSFloatMatrix& m) {
  constexpr double kUnit = 1.0 / 65536;
  const auto convert = [](KSFixed value) { return static_cast<float>(value * kUnit); };
  m = {convert(fixed.a), convert(fixed.b), convert(fixed.c),
       convert(fixed.d), convert(fixed.h), convert(fixed.v)};
}

void FloatMatrixInvert(KSFloatMatrix& m) {
  const double a = m.a, b = m.b, c = m.c, d = m.d, h = m.h, v = m.v;
  const double det = a * d - b * c;
  // Only an exact zero counts as singular, and the caller is not told.
  if (det == 0) return;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new offset undoes the old one through the inverted entries: scale 2 with h = 10 gives
  // scale 0.5 with h = -5, so 3 maps to 16 and back.
  m = {static_cast<float>(ia),
       static_cast<float>(ib),
       static_cast<float>(ic),
       static_cast<float>(id),
       static_cast<float>(-(ia * h) - ic * v),
       static_cast<float>(-(ib * h) - id * v)};
}

void FloatMatrixTransformPoint(const KSFloatMatrix& m, KSFloatPoint& point) {
  // The second sum needs the old x, which the first overwrites.
  const float x = point.x, y = point.y;
  point.x = m.a * x + m.c * y + m.h;
  point.y = m.b * x + m.d * y + m.v;
}

}  // namespace zolf::print
