// Whether redaction regions cover a box, and whether a point lies in a quadrilateral.
#pragma once

#include "marking/redaction/region.h"

namespace zolf::redaction {

// A point in double precision; two are equal when both coordinates differ by less than 0.001.
struct RealPoint {
  double x = 0, y = 0;
  bool operator==(const RealPoint& p) const {
    return std::fabs(x - p.x) < 0.001 && std::fabs(y - p.y) < 0.001;
  }
};

struct Coverage {
  bool counts = false;       // some region covers the box wholly or enough
  uint16_t whole_kinds = 0;  // the kinds of the regions that cover it wholly
};

// Tests a box {left, top, right, bottom} against the regions whose kinds share a bit with
// `mask`. A region that covers the box wholly counts and replaces those counted before it in
// `meeting`; one that covers it partly counts when `min_coverage` is 0 or less, else when it
// covers at least that share of the box's area (0.3 from then on once it covers under 0.3 of its
// height). `meeting` may be null.
Coverage RegionsCoveringRect(std::span<const Region> regions, const KSFixedRect& rect,
                             uint16_t mask, RegionList* meeting, double min_coverage);

// Whether the point lies in the quadrilateral (its edges and corners included).
bool PointInQuad(RealPoint p, const KSFixedQuad& quad);
// 0 when the segments have no common point, 1 with one (stored in `at`), 2 when they overlap.
int SegmentIntersection(RealPoint a0, RealPoint a1, RealPoint b0, RealPoint b1, RealPoint& at);

// Halves away from zero.
int32_t RoundHalfAway(double value);

}  // namespace zolf::redaction
