/*
 * Builds redaction regions from a Redact annotation's entries or from a description. Both ways
 * turn each quadrilateral into a polygon through QuadOutline, which needs the corners in order
 * round it, and merge the polygons into one outline with UniteAll. An annotation with no complete
 * quadrilateral falls back on its rectangle, while a description without any is left with no
 * outline.
 */
#include "marking/redaction/region.h"

#include <algorithm>

#include "cos/objects/views.h"
#include "marking/redaction/names.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/page.h"

namespace zolf::redaction {
namespace {

using vexel::Point;

// Twice the signed area of the triangle o, a, b: positive when the turn at a is to the left with y
// upwards, zero when the three lie on one line.
double Cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool SegmentsCross(Point a, Point b, Point c, Point d) {
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  // The signs must be strictly opposite, so segments that merely touch or lie on one line do not
  // count as crossing.
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// A reader's colour from a number array: 1 or 2 numbers gray, 3 RGB, 4 or more CMYK.
std::optional<RedactColorValue> ColorFromArray(CosArray array) {
  const int32_t size = array.size();
  if (size <= 0) return std::nullopt;
  RedactColorValue color{};
  // Two numbers are read as gray from the first alone, and numbers past the fourth are ignored; an
  // entry that is not a number counts as 0.
  const int32_t used = size < 3 ? 1 : size == 3 ? 3 : 4;
  color.space = size < 3 ? kRedactColorGray : size == 3 ? kRedactColorRGB : kRedactColorCMYK;
  for (int32_t i = 0; i < used; ++i) {
    color.value[i] = KSDoubleToFixed(array.Get(i).AsNumber().value_or(0));
  }
  return color;
}

KSFixedRect AnnotRect(CosDict dict) {
  // Either pair of opposite corners will do, since the sides are sorted: 100 700 50 650 gives left
  // 50, top 700, right 100, bottom 650.
  double numbers[4] = {};
  dict.FindArray(atoms::Rect).ReadNumbers(numbers);
  KSFixedRect rect{KSDoubleToFixed(std::min(numbers[0], numbers[2])),
                   KSDoubleToFixed(std::max(numbers[1], numbers[3])),
                   KSDoubleToFixed(std::max(numbers[0], numbers[2])),
                   KSDoubleToFixed(std::min(numbers[1], numbers[3]))};
  return rect;
}

// The union of all the polygons, taken pairwise level by level: uniting them one after another
// into a growing outline costs the square of their number, which a file can make huge.
std::optional<vexel::AreaPath> UniteAll(Vector<vexel::AreaPath> polygons) {
  if (polygons.empty()) return std::nullopt;
  while (polygons.size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < polygons.size(); i += 2) {
      // Merging in place is sound because the write position never passes the pair being read. An
      // odd last polygon moves up unchanged, so 5 polygons become 3, then 2, then 1.
      polygons[kept++] =
          i + 1 < polygons.size() ? polygons[i].Union(polygons[i + 1]) : std::move(polygons[i]);
    }
    polygons.resize(kept);
  }
  return std::move(polygons.front());
}

}  // namespace

vexel::AreaPath QuadOutline(std::span<const Point, 4> corners) {
  Point p[4] = {corners[0], corners[1], corners[2], corners[3]};
  // Only opposite sides are tested, as neighbours share a corner. For (0,0), (1,1), (1,0), (0,1)
  // the first and third sides cross, and the hull is the unit square.
  if (SegmentsCross(p[0], p[1], p[2], p[3]) || SegmentsCross(p[1], p[2], p[3], p[0])) {
    // The convex hull of four points (monotone chain).
    std::sort(p, p + 4, [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    Point hull[8];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
      hull[k++] = p[i];
    }
    // The way back starts at p[2], because p[3] already ends the lower chain, and t keeps that
    // chain from being popped.
    for (int i = 2, t = k + 1; i >= 0; --i) {
      while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
      hull[k++] = p[i];
    }
    vexel::Path path;
    path.MoveTo(hull[0]);
    // The last hull entry repeats the first, so it is left out and Close draws that side.
    for (int i = 1; i < k - 1; ++i) path.LineTo(hull[i]);
    path.Close();
    return vexel::AreaPath::FromPath(path, vexel::FillRule::kNonZero);
  }
  vexel::Path path;
  path.MoveTo(p[0]);
  path.LineTo(p[1]);
  path.LineTo(p[2]);
  path.LineTo(p[3]);
  path.Close();
  // With the non-zero rule the direction in which the corners run does not change the area.
  return vexel::AreaPath::FromPath(path, vexel::FillRule::kNonZero);
}

Region RegionFromAnnot(PDAnnot annot, int32_t page, PDDoc doc) {
  Region region;
  region.page = page;
  region.annot = annot;
  const CosDict dict(annot);
  if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != names::Redact()) {
    // The caller gets a region with no outline, no kinds and no annotation, though the page number
    // passed in is kept.
    region.annot = kCosNullObj;
    return region;
  }
  region.filled = true;
  region.kinds = kEveryKind;
  if (page < 0) region.page = RedactGetAnnotPage(annot, doc);
  if (const CosValue form = dict.Get(names::RO()); !form.IsNull()) {
    if (form.IsStream()) {
      region.overlay_form = form;
    } else {
      KSAssertFailed(__FILE__, __LINE__, "false");
    }
  }
  // A missing or empty IC gives white, 0x10000 being 1.0 in 16.16, so a region from an annotation
  // always carries a colour.
  region.color = ColorFromArray(dict.FindArray(atoms::IC))
                     .value_or(RedactColorValue{kRedactColorRGB, {0x10000, 0x10000, 0x10000, 0}});
  const KSFixedRect rect = AnnotRect(dict);
  // Only the translation is set; the rest stays the identity, so the overlay's origin moves to the
  // rectangle's lower left corner unscaled.
  region.overlay_matrix.h = rect.left;
  region.overlay_matrix.v = rect.bottom;
  const CosArray quads = dict.FindArray(atoms::QuadPoints);
  Vector<vexel::AreaPath> polygons;
  polygons.reserve(static_cast<size_t>(std::max(quads.size(), 0) / 8));
  // Numbers left over after the last full eight are ignored: 20 numbers make two quadrilaterals.
  for (int32_t q = 0; q + 8 <= quads.size(); q += 8) {
    double n[8];
    for (int i = 0; i < 8; ++i) n[i] = quads.Get(q + i).AsNumber().value_or(0);
    // Points 0, 1, 3, 2: bottom-left, bottom-right, top-right, top-left as this library writes.
    const Point corners[4] = {{n[0], n[1]}, {n[2], n[3]}, {n[6], n[7]}, {n[4], n[5]}};
    polygons.push_back(QuadOutline(corners));
  }
  region.outline = UniteAll(std::move(polygons));
  if (!region.outline) {
    const double l = KSFixedToDouble(rect.left), t = KSFixedToDouble(rect.top),
                 r = KSFixedToDouble(rect.right), b = KSFixedToDouble(rect.bottom);
    const Point corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    region.outline = QuadOutline(corners);
  }
  return region;
}

Region RegionFromDesc(const RedactRegionDesc& desc) {
  // Every region made straight from a description is reported, as callers of old expect.
  KSAssertFailed(__FILE__, __LINE__, "false");
  Region region;
  region.page = desc.page;
  region.kinds = kEveryKind;
  // Without a colour the region stays unfilled; no default is put in as for annotations.
  if (desc.color) {
    region.color = *desc.color;
    region.filled = true;
  }
  Vector<vexel::AreaPath> polygons;
  // A null quads pointer counts as no quadrilaterals, whatever numQuads says.
  for (uint32_t i = 0; desc.quads && i < desc.numQuads; ++i) {
    const KSFixedQuad& q = desc.quads[i];
    const auto at = [](KSFixedPoint p) {
      return Point{KSFixedToDouble(p.h), KSFixedToDouble(p.v)};
    };
    const Point corners[4] = {at(q.tl), at(q.tr), at(q.br), at(q.bl)};
    polygons.push_back(QuadOutline(corners));
  }
  region.outline = UniteAll(std::move(polygons));
  region.has_overlay_text = desc.overlayText != nullptr;
  return region;
}

}  // namespace zolf::redaction
