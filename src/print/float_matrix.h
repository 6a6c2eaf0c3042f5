// Single-precision matrix steps that page emission shares with the redaction and hit-testing
// code: a matrix {a, b, c, d, h, v} maps (x, y) to (a x + c y + h, b x + d y + v).
#pragma once

#include "zolf/geometry.h"

namespace zolf::print {

// m := m followed by n.
void FloatMatrixConcat(KSFloatMatrix& m, const KSFloatMatrix& n);
// Each entry of the 16.16 matrix, converted in double precision and rounded to single.
void FloatMatrixFromFixed(const KSFixedMatrix& fixed, KSFloatMatrix& m);
// Inverts m in double precision; a singular m is left as it is.
void FloatMatrixInvert(KSFloatMatrix& m);
void FloatMatrixTransformPoint(const KSFloatMatrix& m, KSFloatPoint& point);

}  // namespace zolf::print
