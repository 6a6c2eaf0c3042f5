#include "marking/redaction/coverage.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>

#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"

namespace zolf::redaction {
namespace {

// The threshold that a character box must reach once a region covers little of its height.
constexpr double kShallowCoverage = 0.3;

// Each edge to the nearest integer; a box that comes out without width or height gets one or
// two units of it.
vexel::IntRect IntegerBox(const KSFixedRect& rect, double scale) {
  const double l = KSFixedToDouble(rect.left) * scale, r = KSFixedToDouble(rect.right) * scale;
  const double b = KSFixedToDouble(rect.bottom) * scale, t = KSFixedToDouble(rect.top) * scale;
  int32_t left = RoundHalfAway(l), right = RoundHalfAway(r);
  int32_t bottom = RoundHalfAway(b), top = RoundHalfAway(t);
  if (left == right) {
    const auto tl = static_cast<int32_t>(std::trunc(l)), tr = static_cast<int32_t>(std::trunc(r));
    left = tl;
    right = tl == tr ? left + 1 : left + 2;
  }
  if (bottom == top) {
    const auto tb = static_cast<int32_t>(std::trunc(b)), tt = static_cast<int32_t>(std::trunc(t));
    bottom = tb;
    top = tb == tt ? bottom + 1 : bottom + 2;
  }
  return {left, bottom, right, top};
}

// Boxes are measured on a grid fine enough for them to span kLeastMeasuredSide cells: rounded to
// whole units, a glyph of a few units would grow or shrink by a large share of itself, so that a
// region that meets a line's edge seemed to cover a third of it, one that covers a glyph drawn
// small seemed to cover a fraction, and an element that juts out of a region seemed inside it.
constexpr double kFinestScale = 1 << 20;
constexpr double kLeastMeasuredSide = 64;
constexpr double kLargestGridUnit = 1 << 30;

double GridScale(const KSFixedRect& rect) {
  const double side = std::min(KSFixedToDouble(rect.right) - KSFixedToDouble(rect.left),
                               KSFixedToDouble(rect.top) - KSFixedToDouble(rect.bottom));
  if (!(side > 0) || side >= kLeastMeasuredSide) return 1;
  // The grid's whole units must stay within 32 bits.
  const double reach = std::max(
      {std::fabs(KSFixedToDouble(rect.left)), std::fabs(KSFixedToDouble(rect.right)),
       std::fabs(KSFixedToDouble(rect.top)), std::fabs(KSFixedToDouble(rect.bottom)), 1.0});
  double scale = 1;
  while (side * scale < kLeastMeasuredSide && scale < kFinestScale &&
         reach * scale * 2 < kLargestGridUnit) {
    scale *= 2;
  }
  return scale;
}

// Whether an area's bounds miss a box: then there is nothing to measure on a finer grid.
bool Apart(const vexel::AreaPath& area, const KSFixedRect& rect) {
  const vexel::Rect bounds = area.GetBoundingBox();
  return bounds.x1 < KSFixedToDouble(rect.left) || bounds.x0 > KSFixedToDouble(rect.right) ||
         bounds.y1 < KSFixedToDouble(rect.bottom) || bounds.y0 > KSFixedToDouble(rect.top);
}

// Overlaps fewer grid steps across than this may lose corners to the engine's cleaning, which
// drops points that lie within about one and a half steps of their neighbours' line.
constexpr double kCleanedAcross = 3 / vexel::kAreaGrid;

// The bounds of the area that an outline and a box share, as the engine's clean polygons of their
// intersection give them; nothing when they share none. An upright rectangle meets the box in
// the rectangle that their bounds share.
std::optional<vexel::Rect> CommonBounds(const vexel::AreaPath& outline, const vexel::Rect& box) {
  if (const std::optional<vexel::Rect> rect = outline.UprightRect()) {
    const vexel::Rect common{std::max(rect->x0, box.x0), std::max(rect->y0, box.y0),
                             std::min(rect->x1, box.x1), std::min(rect->y1, box.y1)};
    if (std::min(common.width(), common.height()) >= kCleanedAcross) return common;
  }
  const vexel::AreaPath overlap = outline.Intersect(vexel::AreaPath::FromRect(box)).Optimize();
  if (overlap.empty()) return std::nullopt;
  return overlap.GetBoundingBox({-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX});
}

bool PointInBox(RealPoint p, double x0, double x1, double y0, double y1) {
  return p.x >= x0 - 0.001 && p.x <= x1 + 0.001 && p.y >= y0 - 0.001 && p.y <= y1 + 0.001;
}

void Order(RealPoint& a, RealPoint& b) {
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
}

// A corner lies on p's right side when its x is larger, or with equal x its y.
bool RightOf(RealPoint corner, RealPoint p) {
  return corner.x > p.x || (corner.x == p.x && corner.y > p.y);
}

// Whether p lies within 0.001 of the segment from u to v.
bool NearSegment(RealPoint p, RealPoint u, RealPoint v) {
  const double dx = v.x - u.x, dy = v.y - u.y;
  const double length = dx * dx + dy * dy;
  const double t =
      length > 0 ? std::clamp(((p.x - u.x) * dx + (p.y - u.y) * dy) / length, 0.0, 1.0) : 0;
  return std::hypot(p.x - (u.x + t * dx), p.y - (u.y + t * dy)) <= 0.001;
}

// Whether a ray from p towards smaller x crosses the closed boundary `ring` an odd number of
// times; a corner at p's height counts for the edge that lies above it.
bool CrossesOddly(RealPoint p, const std::array<RealPoint, 4>& ring) {
  bool odd = false;
  for (size_t i = 0; i < ring.size(); ++i) {
    const RealPoint u = ring[i], v = ring[(i + 1) % ring.size()];
    if ((u.y > p.y) == (v.y > p.y)) continue;
    if (u.x + (p.y - u.y) * (v.x - u.x) / (v.y - u.y) < p.x) odd = !odd;
  }
  return odd;
}

}  // namespace

int32_t RoundHalfAway(double value) {
  const double rounded = value < 0 ? value - 0.5 : value + 0.5;
  Require(std::fabs(rounded) < 2147483647.0, kErrNumberOutOfRange);
  return static_cast<int32_t>(std::trunc(rounded));
}

Coverage RegionsCoveringRect(std::span<const Region> regions, const KSFixedRect& rect,
                             uint16_t mask, RegionList* meeting, double min_coverage) {
  Coverage coverage;
  if (!(rect.left < rect.right && rect.bottom < rect.top)) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(fixedRect != NULL) && (fixedRect->left < fixedRect->right) && "
                   "(fixedRect->bottom < fixedRect->top)");
  }
  const double scale = GridScale(rect);
  const vexel::IntRect box = IntegerBox(rect, scale);
  if (meeting) meeting->clear();
  double threshold = min_coverage;
  for (const Region& region : regions) {
    if ((region.kinds & mask) == 0 || !region.outline) continue;
    if (scale != 1 && Apart(*region.outline, rect)) continue;
    const std::optional<vexel::AreaPath> fine =
        scale == 1 ? std::nullopt
                   : std::optional(region.outline->Transform(vexel::Matrix::Scale(scale, scale)));
    const vexel::AreaPath& outline = fine ? *fine : *region.outline;
    const vexel::AreaOverlap overlap = outline.InPath(box);
    if (overlap == vexel::AreaOverlap::kInside) {
      coverage.counts = true;
      coverage.whole_kinds |= region.kinds;
      if (meeting) {
        meeting->clear();
        meeting->push_back(region);
      }
      continue;
    }
    if (overlap != vexel::AreaOverlap::kPartly) continue;
    bool counts = threshold <= 0;
    if (!counts) {
      const double left = box.x0, right = box.x1, bottom = box.y0, top = box.y1;
      const std::optional<vexel::Rect> shared = CommonBounds(outline, {left, bottom, right, top});
      if (!shared) continue;
      const vexel::Rect& common = *shared;
      if (top != bottom) {
        const double share =
            (std::min(top, common.y1) - std::max(bottom, common.y0)) / (top - bottom);
        if (share < kShallowCoverage) threshold = kShallowCoverage;
      }
      const double covered = std::fabs(common.height() * common.width());
      counts = covered / ((top - bottom) * (right - left)) >= threshold;
    }
    if (counts) {
      coverage.counts = true;
      if (meeting) meeting->push_back(region);
    }
  }
  return coverage;
}

int SegmentIntersection(RealPoint a0, RealPoint a1, RealPoint b0, RealPoint b1, RealPoint& at) {
  Order(a0, a1);
  Order(b0, b1);
  const auto ymin = [](RealPoint p, RealPoint q) { return std::min(p.y, q.y); };
  const auto ymax = [](RealPoint p, RealPoint q) { return std::max(p.y, q.y); };
  if (a0.x > b1.x + 0.001 || b0.x > a1.x + 0.001 || ymin(a0, a1) > ymax(b0, b1) + 0.001 ||
      ymin(b0, b1) > ymax(a0, a1) + 0.001) {
    return 0;
  }
  const bool a_vertical = a1.x - a0.x <= 0.001, b_vertical = b1.x - b0.x <= 0.001;
  if (a_vertical && b_vertical) return 2;
  if (a_vertical || b_vertical) {
    const RealPoint v = a_vertical ? a0 : b0;
    const RealPoint o0 = a_vertical ? b0 : a0, o1 = a_vertical ? b1 : a1;
    at = {v.x, o0.y + (o1.y - o0.y) * (v.x - o0.x) / (o1.x - o0.x)};
  } else {
    const double sa = (a1.y - a0.y) / (a1.x - a0.x), sb = (b1.y - b0.y) / (b1.x - b0.x);
    const double ia = a0.y - sa * a0.x, ib = b0.y - sb * b0.x;
    if (sa == sb) return ia == ib ? 2 : 0;
    const double x = (ib - ia) / (sa - sb);
    at = {x, sa * x + ia};
  }
  const bool in_a = PointInBox(at, a0.x, a1.x, ymin(a0, a1), ymax(a0, a1));
  const bool in_b = PointInBox(at, b0.x, b1.x, ymin(b0, b1), ymax(b0, b1));
  return in_a && in_b ? 1 : 0;
}

bool PointInQuad(RealPoint p, const KSFixedQuad& q) {
  const auto real = [](KSFixedPoint c) {
    return RealPoint{KSFixedToDouble(c.h), KSFixedToDouble(c.v)};
  };
  if (!(std::max(q.tl.h, q.bl.h) < std::max(q.tr.h, q.br.h))) {
    KSAssertFailed(__FILE__, __LINE__, "MAX(quad->tl.h, quad->bl.h) < MAX(quad->tr.h, quad->br.h)");
  }
  if (!(std::min(q.tl.h, q.bl.h) < std::min(q.tr.h, q.br.h))) {
    KSAssertFailed(__FILE__, __LINE__, "MIN(quad->tl.h, quad->bl.h) < MIN(quad->tr.h, quad->br.h)");
  }
  const bool top_right = q.tr.h >= q.br.h;
  const RealPoint a = real(top_right ? q.tr : q.br), b = real(top_right ? q.br : q.tr);
  const RealPoint c = real(top_right ? q.tl : q.bl), d = real(top_right ? q.bl : q.tl);
  if (p == a || p == b || p == c || p == d) return true;
  if (p.x > a.x + 0.001) return false;
  const RealPoint e = real(q.tl.h <= q.bl.h ? q.tl : q.bl);
  if (p.x < e.x - 0.001) return false;
  RealPoint at;
  if (SegmentIntersection(p, a, b, a, at) == 2) return RightOf(a, p) != RightOf(b, p);
  if (SegmentIntersection(p, a, c, a, at) == 2) return RightOf(c, p) != RightOf(a, p);
  // The line through p and A is vertical, and never reaches x = E.x: the point is inside when
  // it lies on an edge at A, or when a ray from it to the left crosses the boundary an odd number
  // of times (counting the edges at A too, which such a ray can also cross).
  if (std::fabs(a.x - p.x) <= 0.001) {
    return NearSegment(p, a, b) || NearSegment(p, a, c) || CrossesOddly(p, {a, c, d, b});
  }
  // The line from A through p, followed to x = E.x.
  const double slope = (p.y - a.y) / (p.x - a.x);
  const RealPoint f = {e.x, a.y + slope * (e.x - a.x)};
  if (f == d) return true;
  const int n =
      (SegmentIntersection(p, f, d, b, at) > 0) + (SegmentIntersection(p, f, d, c, at) > 0);
  return n == 1;
}

}  // namespace zolf::redaction

using zolf::KSFixedToDouble;

KSBool RedactQuadInQuad(KSFixedQuad* child, KSFixedQuad* parent) {
  return zolf::Guard([&]() -> KSBool {
    if (!child || !parent) {
      zolf::KSAssertFailed(__FILE__, __LINE__, "(childQuad != NULL) && (parentQuad != NULL)");
      return false;
    }
    for (const KSFixedPoint& c : {child->bl, child->br, child->tl, child->tr}) {
      if (!zolf::redaction::PointInQuad({KSFixedToDouble(c.h), KSFixedToDouble(c.v)}, *parent)) {
        return false;
      }
    }
    return true;
  });
}

KSBool RedactRectInQuad(KSFixedRect* rect, KSFixedQuad* parent) {
  return zolf::Guard([&]() -> KSBool {
    if (!rect || !parent) {
      zolf::KSAssertFailed(__FILE__, __LINE__, "(fr != NULL) && (fq != NULL)");
      return false;
    }
    KSFixedQuad quad = zolf::KSFixedRectToQuad(*rect);
    return RedactQuadInQuad(&quad, parent);
  });
}
