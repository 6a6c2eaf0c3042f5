// Single-precision matrices and rectangles. Nothing raises.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "zolf/geometry.h"

namespace zolf {

using KSFloatQuad = std::array<KSFloatPoint, 4>;

struct KSIntRect {
  int32_t left, bottom, right, top;
};

inline constexpr KSFloatMatrix kFloatIdentity = {1, 0, 0, 1, 0, 0};
inline constexpr KSFloatRect kFloatEmptyRect = {1e30f, 1e30f, -1e30f, -1e30f};
inline constexpr KSFloatRect kFloatInfiniteRect = {-1e30f, -1e30f, 1e30f, 1e30f};

// Points.

constexpr KSFloatPoint KSFloatVectorTransform(KSFloatPoint p, const KSFloatMatrix& m) {
  return {m.a * p.x + m.c * p.y, m.b * p.x + m.d * p.y};
}

constexpr KSFloatPoint KSFloatPointTransform(KSFloatPoint p, const KSFloatMatrix& m) {
  return {m.a * p.x + m.c * p.y + m.h, m.b * p.x + m.d * p.y + m.v};
}

// A singular matrix gives infinities or NaN.
KSFloatPoint KSFloatPointInverseTransform(KSFloatPoint p, const KSFloatMatrix& m);

// Matrices.

bool KSFloatMatrixEqual(const KSFloatMatrix& m1, const KSFloatMatrix& m2);
bool KSFloatMatrixIsSingular(const KSFloatMatrix& m);
KSFloatMatrix KSFloatMatrixFromFixed(const KSFixedMatrix& m);
KSFixedMatrix KSFixedMatrixFromFloat(const KSFloatMatrix& m);
// Applies `first` and then `second`: the opposite order to KSFixedMatrixConcat.
KSFloatMatrix KSFloatMatrixConcat(const KSFloatMatrix& first, const KSFloatMatrix& second);
// The same product, computed even where an operand is the identity.
KSFloatMatrix KSRealMatrixConcat(const KSFloatMatrix& first, const KSFloatMatrix& second);
// The identity when there is no inverse in single precision.
[[nodiscard]] KSFloatMatrix KSFloatMatrixInvert(const KSFloatMatrix& m);
KSFloatQuad KSFloatMatrixTransformQuad(KSFloatQuad quad, const KSFloatMatrix& m);

// These apply after `m`.
[[nodiscard]] KSFloatMatrix KSFloatMatrixTranslate(KSFloatMatrix m, float dx, float dy);
[[nodiscard]] KSFloatMatrix KSFloatMatrixPostScale(const KSFloatMatrix& m, float sx, float sy);
// These apply before `m`. Rotations are counter-clockwise; whole quarter turns are exact.
[[nodiscard]] KSFloatMatrix KSFloatMatrixPreTranslate(KSFloatMatrix m, float dx, float dy);
[[nodiscard]] KSFloatMatrix KSFloatMatrixScale(const KSFloatMatrix& m, float sx, float sy);
[[nodiscard]] KSFloatMatrix KSFloatMatrixRotate(const KSFloatMatrix& m, int32_t degrees);
[[nodiscard]] KSFloatMatrix KSFloatMatrixRotateAngle(const KSFloatMatrix& m, float degrees);

KSFloatMatrix KSFloatMatrixScaleRotateAbout(KSFloatPoint center, float scale, float degrees);

// Rectangles.

constexpr bool KSFloatRectIsValid(const KSFloatRect& r) {
  return r.right > r.left && r.top > r.bottom;
}

constexpr bool KSFloatRectIsInverted(const KSFloatRect& r) {
  return r.left > r.right || r.bottom > r.top;
}

inline float KSFloatRectWidth(const KSFloatRect& r) { return std::fabs(r.right - r.left); }
inline float KSFloatRectHeight(const KSFloatRect& r) { return std::fabs(r.top - r.bottom); }
constexpr KSFloatPoint KSFloatRectLowerLeft(const KSFloatRect& r) { return {r.left, r.bottom}; }
constexpr KSFloatPoint KSFloatRectLowerRight(const KSFloatRect& r) { return {r.right, r.bottom}; }
constexpr KSFloatPoint KSFloatRectUpperRight(const KSFloatRect& r) { return {r.right, r.top}; }
constexpr KSFloatPoint KSFloatRectUpperLeft(const KSFloatRect& r) { return {r.left, r.top}; }

// The empty and the infinite rectangle convert to their counterparts.
KSFloatRect KSFloatRectFromFixed(const KSFixedRect& r);
KSFixedRect KSFloatRectToFixed(const KSFloatRect& r);
// Adds a half to each edge and truncates.
KSIntRect KSFloatRectToIntRect(const KSFloatRect& r);
KSFloatRect KSFloatRectFromPoints(float x1, float y1, float x2, float y2);
KSFloatRect KSFloatQuadBounds(const KSFloatQuad& quad);
[[nodiscard]] KSFloatRect KSFloatRectNormalize(const KSFloatRect& r);
[[nodiscard]] KSFloatRect KSFloatRectRoundOut(const KSFloatRect& r);
void KSFloatRectOutset(KSFloatRect& r, float dx, float dy);
[[nodiscard]] KSFloatRect KSFloatRectOutsetCopy(KSFloatRect r, float dx, float dy);
void KSFloatRectAddPoint(KSFloatRect& r, KSFloatPoint point);
// Inverted when the two are disjoint or either is inverted.
[[nodiscard]] KSFloatRect KSFloatRectIntersect(KSFloatRect a, const KSFloatRect& b);
void KSFloatRectIntersectInPlace(KSFloatRect& a, const KSFloatRect& b);
// An inverted operand adds nothing.
[[nodiscard]] KSFloatRect KSFloatRectUnion(const KSFloatRect& a, const KSFloatRect& b);
// The bounds of the mapped corners; an inverted rectangle stays as it is.
[[nodiscard]] KSFloatRect KSFloatRectTransform(const KSFloatRect& r, const KSFloatMatrix& m);
[[nodiscard]] KSFloatRect KSFloatRectInverseTransform(const KSFloatRect& r, const KSFloatMatrix& m);
// The mapped corners, counter-clockwise from the lower left.
KSFloatQuad KSFloatRectTransformQuad(const KSFloatRect& r, const KSFloatMatrix& m);
KSFloatQuad KSFloatRectInverseTransformQuad(const KSFloatRect& r, const KSFloatMatrix& m);

}  // namespace zolf
