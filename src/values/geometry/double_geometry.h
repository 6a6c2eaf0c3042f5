// Double-precision matrices and rectangles, and their conversions. Nothing raises, bar the
// function-table entries given a missing record.
#pragma once

#include "zolf/geometry.h"

namespace zolf {

inline constexpr KSDoubleMatrix kDoubleIdentity = {1, 0, 0, 1, 0, 0};

// Function-table entries, shaped like their fixed-point namesakes: the result may be an operand.
// A null record raises kErrBadParameter.

// Applies `m2` first and then `m1`.
void KSDoubleMatrixConcat(KSDoubleMatrix* result, const KSDoubleMatrix* m1,
                          const KSDoubleMatrix* m2);
// A singular matrix gives the identity.
void KSDoubleMatrixInvert(KSDoubleMatrix* result, const KSDoubleMatrix* m);
void KSDoubleMatrixTransform(KSDoublePoint* result, const KSDoubleMatrix* m,
                             const KSDoublePoint* point);
void KSDoubleMatrixTransformRect(KSDoubleRect* result, const KSDoubleMatrix* m,
                                 const KSDoubleRect* rect);

// Two null operands are equal.
bool KSDoubleMatrixEqual(const KSDoubleMatrix* m1, const KSDoubleMatrix* m2);
bool KSDoubleRectEqual(const KSDoubleRect* r1, const KSDoubleRect* r2);

bool KSDoubleMatrixIsIdentity(const KSDoubleMatrix& m);
[[nodiscard]] KSDoubleMatrix KSDoubleMatrixInverse(const KSDoubleMatrix& m);
KSDoublePoint KSDoublePointTransform(const KSDoubleMatrix& m, KSDoublePoint point);
KSDoublePoint KSDoubleVectorTransform(const KSDoubleMatrix& m, KSDoublePoint vector);
void KSDoubleMatrixPreTranslate(KSDoubleMatrix& m, double dx, double dy);
void KSDoubleRectInset(KSDoubleRect& r, double dx, double dy);

// Conversions to a narrower type saturate.
KSDoubleMatrix KSFixedMatrixToDouble(const KSFixedMatrix& m);
KSDoubleRect KSFixedRectToDouble(const KSFixedRect& r);
KSFixedMatrix KSDoubleMatrixToFixed(const KSDoubleMatrix& m);
KSFixedRect KSDoubleRectToFixed(const KSDoubleRect& r);
KSDoubleMatrix KSFloatMatrixToDouble(const KSFloatMatrix& m);
KSFloatMatrix KSDoubleMatrixToFloat(const KSDoubleMatrix& m);

}  // namespace zolf
