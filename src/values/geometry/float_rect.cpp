/*
 * Converts, combines and transforms float rectangles. An inverted rectangle stands for one without
 * area, and the union, the intersection and the transforms test for it before they do arithmetic
 * on edges. The transforms turn a rectangle into its four corners, map each corner, and take the
 * bounds of the result. The functions keep no state; those that return void change their first
 * argument in place.
 */
#include <algorithm>

#include "values/geometry/fixed_geometry.h"
#include "values/geometry/float_geometry.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

// Fixed rectangles list left, top, right, bottom, while float ones list left, bottom, right, top.
// Here left exceeds right and bottom exceeds top, which makes the rectangle inverted.
constexpr KSFixedRect kFixedEmptyRect = {kKSFixedMax, kKSFixedMin, kKSFixedMin, kKSFixedMax};
constexpr KSFixedRect kFixedInfiniteRect = {kKSFixedMin, kKSFixedMax, kKSFixedMax, kKSFixedMin};

// The corners run around the perimeter from the lower left, so neighbours in the quad share an
// edge.
KSFloatQuad CornersOf(const KSFloatRect& r) {
  return {KSFloatRectLowerLeft(r), KSFloatRectLowerRight(r), KSFloatRectUpperRight(r),
          KSFloatRectUpperLeft(r)};
}

// An inverted rectangle must skip the transform, since the bounds of its mapped corners would be
// an ordinary rectangle with area.
bool MapsToItself(const KSFloatRect& r, const KSFloatMatrix& m) {
  return KSFloatRectIsInverted(r) || KSFloatMatrixEqual(m, kFloatIdentity);
}

}  // namespace

KSFloatRect KSFloatRectFromFixed(const KSFixedRect& r) {
  // These two need matching before the edges are converted, or their limits would become ordinary
  // numbers near 32768.
  if (KSFixedRectEqual(r, kFixedEmptyRect)) return kFloatEmptyRect;
  if (KSFixedRectEqual(r, kFixedInfiniteRect)) return kFloatInfiniteRect;
  return {KSFixedToFloat(r.left), KSFixedToFloat(r.bottom), KSFixedToFloat(r.right),
          KSFixedToFloat(r.top)};
}

// Saturation turns the empty and the infinite rectangle into their counterparts.
KSFixedRect KSFloatRectToFixed(const KSFloatRect& r) {
  return {KSFloatToFixedRound(r.left), KSFloatToFixedRound(r.top), KSFloatToFixedRound(r.right),
          KSFloatToFixedRound(r.bottom)};
}

// Adds a half and truncates, so 2.5 becomes 3. An edge that is NaN or does not fit becomes the
// least int32_t; nothing is raised.
KSIntRect KSFloatRectToIntRect(const KSFloatRect& r) {
  return {TruncateOrMin(r.left + 0.5f), TruncateOrMin(r.bottom + 0.5f),
          TruncateOrMin(r.right + 0.5f), TruncateOrMin(r.top + 0.5f)};
}

KSFloatRect KSFloatRectFromPoints(float x1, float y1, float x2, float y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

KSFloatRect KSFloatQuadBounds(const KSFloatQuad& quad) {
  // Starting from a real corner makes the result independent of any special empty value.
  KSFloatRect bounds = {quad[0].x, quad[0].y, quad[0].x, quad[0].y};
  for (const KSFloatPoint point : quad) KSFloatRectAddPoint(bounds, point);
  return bounds;
}

KSFloatRect KSFloatRectNormalize(const KSFloatRect& r) {
  return KSFloatRectFromPoints(r.left, r.bottom, r.right, r.top);
}

KSFloatRect KSFloatRectRoundOut(const KSFloatRect& r) {
  return {std::floor(r.left), std::floor(r.bottom), std::ceil(r.right), std::ceil(r.top)};
}

void KSFloatRectOutset(KSFloatRect& r, float dx, float dy) { r = KSFloatRectOutsetCopy(r, dx, dy); }

KSFloatRect KSFloatRectOutsetCopy(KSFloatRect r, float dx, float dy) {
  return {r.left - dx, r.bottom - dy, r.right + dx, r.top + dy};
}

// A NaN coordinate leaves its edges as they were, because std::min and std::max return their first
// argument when the comparison fails.
void KSFloatRectAddPoint(KSFloatRect& r, KSFloatPoint point) {
  r = {std::min(r.left, point.x), std::min(r.bottom, point.y), std::max(r.right, point.x),
       std::max(r.top, point.y)};
}

KSFloatRect KSFloatRectIntersect(KSFloatRect a, const KSFloatRect& b) {
  // An inverted operand is returned unchanged, so a special empty rectangle keeps its exact edges.
  // Disjoint operands also end up inverted: spans 0 to 1 and 2 to 3 give left 2 and right 1.
  if (KSFloatRectIsInverted(a)) return a;
  if (KSFloatRectIsInverted(b)) return b;
  KSFloatRectIntersectInPlace(a, b);
  return a;
}

void KSFloatRectIntersectInPlace(KSFloatRect& a, const KSFloatRect& b) {
  a = {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
       std::min(a.top, b.top)};
}

KSFloatRect KSFloatRectUnion(const KSFloatRect& a, const KSFloatRect& b) {
  // An inverted operand adds nothing to the union; with two of them the result is b.
  if (KSFloatRectIsInverted(a)) return b;
  if (KSFloatRectIsInverted(b)) return a;
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
          std::max(a.top, b.top)};
}

// The result is the upright box around the mapped corners, so it can exceed the mapped shape: a
// unit square turned by 45 degrees gives a box about 1.414 wide.
KSFloatRect KSFloatRectTransform(const KSFloatRect& r, const KSFloatMatrix& m) {
  return MapsToItself(r, m) ? r : KSFloatQuadBounds(KSFloatRectTransformQuad(r, m));
}

KSFloatRect KSFloatRectInverseTransform(const KSFloatRect& r, const KSFloatMatrix& m) {
  return MapsToItself(r, m) ? r : KSFloatQuadBounds(KSFloatRectInverseTransformQuad(r, m));
}

KSFloatQuad KSFloatRectTransformQuad(const KSFloatRect& r, const KSFloatMatrix& m) {
  return KSFloatMatrixTransformQuad(CornersOf(r), m);
}

KSFloatQuad KSFloatRectInverseTransformQuad(const KSFloatRect& r, const KSFloatMatrix& m) {
  KSFloatQuad quad = CornersOf(r);
  for (KSFloatPoint& point : quad) point = KSFloatPointInverseTransform(point, m);
  return quad;
}

}  // namespace zolf
