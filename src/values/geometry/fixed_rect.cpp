#include <algorithm>

#include "values/geometry/fixed_geometry.h"

namespace zolf {
namespace {

void MoveEdges(KSFixedRect& r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  r = {static_cast<KSFixed>(r.left + left), static_cast<KSFixed>(r.top + top),
       static_cast<KSFixed>(r.right + right), static_cast<KSFixed>(r.bottom + bottom)};
}

KSFixed Midpoint(KSFixed a, KSFixed b) {
  return FloatToKSFixed(0.5 * (KSFixedToFloat(a) + KSFixedToFloat(b)));
}

int16_t RoundToInt16(KSFixed value) {
  return static_cast<int16_t>(std::min<int32_t>(KSFixedRoundToInt(value), INT16_MAX));
}

}  // namespace

bool KSFixedRectInRect(const KSFixedRect& inner, const KSFixedRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

bool KSFixedRectStrictlyInRect(const KSFixedRect& inner, const KSFixedRect& outer) {
  return inner.left > outer.left && inner.right < outer.right && inner.bottom > outer.bottom &&
         inner.top < outer.top;
}

bool KSFixedRectsIntersect(const KSFixedRect& a, const KSFixedRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

bool KSFixedRectIntersect(KSFixedRect& result, const KSFixedRect& a, const KSFixedRect& b) {
  result = {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
            std::max(a.bottom, b.bottom)};
  return !KSFixedRectIsEmpty(result);
}

KSFixedRect KSFixedRectUnion(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

void KSFixedRectAddPoint(KSFixedRect& r, KSFixedPoint point) {
  r = KSFixedRectUnion(r, {point.h, point.v, point.h, point.v});
}

void KSFixedRectInset(KSFixedRect& r, KSFixed dx, KSFixed dy) {
  MoveEdges(r, dx, -int64_t{dy}, -int64_t{dx}, dy);
}

void KSFixedRectOutset(KSFixedRect& r, KSFixed dx, KSFixed dy) {
  MoveEdges(r, -int64_t{dx}, dy, dx, -int64_t{dy});
}

void KSFixedRectOffset(KSFixedRect& r, KSFixed dx, KSFixed dy) { MoveEdges(r, dx, dy, dx, dy); }

void KSFixedRectNormalize(KSFixedRect& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
}

KSFixedRect KSFixedRectNormalizedCopy(KSFixedRect r) {
  KSFixedRectNormalize(r);
  return r;
}

KSFixedPoint KSFixedRectCenter(const KSFixedRect& r) {
  return {Midpoint(r.left, r.right), Midpoint(r.bottom, r.top)};
}

KSFixedQuad KSFixedRectToQuad(const KSFixedRect& r) {
  return {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
}

KSInt16Rect KSFixedRectToInt16Rect(const KSFixedRect& r) {
  return {RoundToInt16(r.left), RoundToInt16(r.bottom), RoundToInt16(r.right), RoundToInt16(r.top)};
}

}  // namespace zolf
