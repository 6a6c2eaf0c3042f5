/*
 * Relates three spaces: the unit square of a measure, the page, and the coordinate system. The
 * zone matrix takes the square to the page, and paired LPTS and GPTS give the map from page to
 * system. The PDGeoMeasureZone constructor computes these maps, their inverses and the outline
 * once; GeoZoneContainsPoint relies on the results. Matrices are six numbers, with x' = a x + c y
 * + e and y' = b x + d y + f.
 */
#include "geospatial/measure_zone.h"

#include <cmath>
#include <numbers>

#include "cos/objects/views.h"
#include "geospatial/registry.h"
#include "values/numbers/checked.h"
#include "zolf/cos.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

double ZeroNear(double v) { return std::fabs(v) <= 5e-10 ? 0 : v; }
bool Near(double v, double tolerance) { return std::fabs(v) <= tolerance; }

// Fits (a, b, c, d) from three of the points and the translation from the first pair.
struct Fit {
  GeoMatrix m;
  double error;
};

// Edges i-j and j-k give two equations for a and c from the x values, and two for b and d from the
// y values. With page edges (1, 2) and (2, 1), det is 3; if x in g grows by 10 and then 20, a =
// (20 * 2 - 10 * 1) / 3 = 10 and c = 0.
std::optional<Fit> FitTriple(std::span<const GeoPoint> p, std::span<const GeoPoint> g, size_t i,
                             size_t j, size_t k) {
  const double dx1 = p[j].x - p[i].x;
  const double dy1 = p[j].y - p[i].y;
  const double dx2 = p[k].x - p[j].x;
  const double dy2 = p[k].y - p[j].y;
  const double det = dy1 * dx2 - dy2 * dx1;
  // c is divided by dy1 and b by dx1, so a level or upright first edge is refused along with
  // collinear points. Of the corners (0,0), (0,1), (1,1), (1,0), just the triple of first, third
  // and fourth passes.
  if (Near(det, 1e-5) || Near(-det, 1e-5) || Near(dy1, 1e-5) || Near(dx1, 1e-5)) {
    return std::nullopt;
  }
  const double a = ((g[k].x - g[j].x) * dy1 - (g[j].x - g[i].x) * dy2) / det;
  const double d = ((g[k].y - g[j].y) * dx1 - (g[j].y - g[i].y) * dx2) / -det;
  const double c = ((g[j].x - g[i].x) - a * dx1) / dy1;
  const double b = ((g[j].y - g[i].y) - d * dy1) / dx1;
  // The translation comes from pair 0 whatever the triple, while the error sums the squared misses
  // over all points, not just these three.
  const double e = g[0].x - (a * p[0].x + c * p[0].y);
  const double f = g[0].y - (b * p[0].x + d * p[0].y);
  double error = 0;
  for (size_t n = 0; n < p.size(); ++n) {
    const double ex = a * p[n].x + c * p[n].y + e - g[n].x;
    const double ey = b * p[n].x + d * p[n].y + f - g[n].y;
    error += ex * ex + ey * ey;
  }
  return Fit{{a, b, c, d, e, f}, error};
}

}  // namespace

GeoMatrix GeoInvertMatrix(const GeoMatrix& m) {
  // This is the usual determinant negated, hence the minus in k. A singular matrix yields the
  // identity. {2, 0, 0, 2, 10, 20} inverts to {0.5, 0, 0, 0.5, -5, -10}.
  const double det = m[1] * m[2] - m[0] * m[3];
  if (det == 0) return kGeoIdentity;
  // The inverse of [a b c d e f] is [d -b -c a (c f - d e) (b e - a f)] / (a d - b c).
  const double k = -1 / det;
  return {m[3] * k,
          -m[1] * k,
          -m[2] * k,
          m[0] * k,
          (m[2] * m[5] - m[3] * m[4]) * k,
          (m[1] * m[4] - m[0] * m[5]) * k};
}

GeoPoint GeoTransformPoint(const GeoMatrix& m, GeoPoint p) {
  return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

void GeoTransformPoints(std::span<GeoPoint> points, const GeoMatrix& m) {
  for (GeoPoint& p : points) p = GeoTransformPoint(m, p);
}

GeoMatrix GeoComputeRegistration(const PDGSCoordSys* system, CosObj measure,
                                 const GeoMatrix& zone) {
  if (!system) return kGeoIdentity;
  const CosDict dict = CosValue(measure).AsDict();
  const CosArray gpts = dict.FindArray("GPTS");
  const CosArray lpts = dict.FindArray("LPTS");
  if (!gpts || !lpts) return kGeoIdentity;
  const size_t n = static_cast<size_t>(lpts.size()) / 2;
  if (n < 2) return kGeoIdentity;
  // Each point is read as a number: an element that is none, or one past the end of a GPTS
  // shorter than LPTS, raises.
  const auto number = [](const CosArray& array, size_t i) {
    return CosDoubleValue(array.Get(static_cast<int32_t>(i)));
  };
  std::vector<GeoPoint> p(n);
  std::vector<GeoPoint> g(n);
  for (size_t i = 0; i < n; ++i) {
    // The unit points are moved to the page first, so the fitted matrix takes page points
    // directly.
    p[i] = GeoTransformPoint(zone, {number(lpts, 2 * i), number(lpts, 2 * i + 1)});
    g[i] = {number(gpts, 2 * i + 1), number(gpts, 2 * i)};
  }
  if (system->GetKind() == GeoCSKind::kProjected) {
    // Pairs that all fit degree ranges are taken as longitude and latitude and projected; a single
    // value outside, such as 500000, leaves the whole set as it is.
    const bool geographic = std::all_of(g.begin(), g.end(), [](const GeoPoint& q) {
      return q.x >= -180 && q.x <= 180 && q.y >= -90 && q.y <= 90;
    });
    const PDGeographicCS* base = system->GetGeographicCS();
    if (geographic) {
      if (!base) return kGeoIdentity;
      for (GeoPoint& q : g) q.x = std::clamp(q.x, -179.999999999, 179.999999999);
      std::vector<GeoPoint> projected(n);
      if (!base->ConvertPoints(*system, g, projected)) return kGeoIdentity;
      g = std::move(projected);
    }
  }
  if (n == 2) {
    const double dpx = p[1].x - p[0].x, dpy = p[1].y - p[0].y;
    const double dgx = g[1].x - g[0].x, dgy = g[1].y - g[0].y;
    const double page_length = dpx * dpx + dpy * dpy;
    if (page_length == 0) return kGeoIdentity;
    // Two pairs fix a rotation, one scale and a shift, without shear or mirroring. Page edge (1,
    // 0) against (0, 2) gives 90 degrees and s = 2, so a = d = 0, b = 2, c = -2.
    const double theta = std::atan2(dgy, dgx) - std::atan2(dpy, dpx);
    const double s = std::sqrt((dgx * dgx + dgy * dgy) / page_length);
    const double a = ZeroNear(s * std::cos(theta));
    const double b = ZeroNear(s * std::sin(theta));
    const double c = ZeroNear(-s * std::sin(theta));
    const double d = a;
    return {a, b, c, d, g[0].x - (a * p[0].x + c * p[0].y), g[0].y - (b * p[0].x + d * p[0].y)};
  }
  std::optional<Fit> best;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      for (size_t k = j + 1; k < n; ++k) {
        const auto fit = FitTriple(p, g, i, j, k);
        // On a tie the earliest triple stays. Scoring each triple against all points makes the
        // work grow with the fourth power of n.
        if (fit && (!best || fit->error < best->error)) best = fit;
      }
    }
  }
  return best ? best->m : kGeoIdentity;
}

std::vector<GeoBoundsNode> GeoBoundsPolygon(CosObj measure) {
  std::vector<GeoBoundsNode> nodes;
  const CosArray bounds = CosValue(measure).AsDict().FindArray("Bounds");
  if (!bounds) return nodes;
  const int32_t count = bounds.size() / 2;
  if (count < 1) return nodes;
  std::vector<double> numbers(2 * static_cast<size_t>(count));
  if (!bounds.ReadNumbers(numbers)) return nodes;
  for (int32_t i = 0; i < count; ++i) {
    // Read as floats are read from the file: one beyond their range is refused.
    nodes.push_back({KSDoubleToFloatChecked(numbers[2 * i]),
                     KSDoubleToFloatChecked(numbers[2 * i + 1]),
                     static_cast<uint8_t>(i == 0 ? 0 : 1)});
  }
  // Op 0 starts the outline, 1 draws a line, 3 draws and closes. Four corners give five nodes
  // whether or not the array repeats the first as a fifth.
  if (count > 1 && nodes.back().x == nodes.front().x && nodes.back().y == nodes.front().y) {
    nodes.back().op = 3;
  } else {
    nodes.push_back({nodes.front().x, nodes.front().y, 3});
  }
  return nodes;
}

PDGeoMeasureZone::PDGeoMeasureZone(PDPage page_in, CosObj source_in, GeoZoneKind kind_in,
                                   const GeoMatrix& zone_in)
    : page(page_in), source(source_in), kind(kind_in), zone(zone_in) {
  const CosDict found = CosValue(source).AsDict().FindDict("Measure");
  measure = found ? CosObj(found) : kCosNullObj;
  const PDGSCoordSys* system = measure != kCosNullObj && page
                                   ? GeoCSFromMeasureKey(PDPageGetDoc(page), measure, "GCS")
                                   : nullptr;
  page_to_unit = GeoInvertMatrix(zone);
  page_to_cs = GeoComputeRegistration(system, measure, zone);
  cs_to_page = GeoInvertMatrix(page_to_cs);
  corners = {GeoTransformPoint(zone, {0, 0}), GeoTransformPoint(zone, {0, 1}),
             GeoTransformPoint(zone, {1, 1}), GeoTransformPoint(zone, {1, 0})};
  const std::vector<GeoBoundsNode> polygon = GeoBoundsPolygon(measure);
  // An outline that merely follows the edges of the square, within 0.005, leaves bounds unset, and
  // the hit test then accepts the whole square.
  const bool inner = std::any_of(polygon.begin(), polygon.end(), [](const GeoBoundsNode& n) {
    return (n.x > 0.005 && n.x < 0.995) || (n.y > 0.005 && n.y < 0.995);
  });
  if (!inner) return;
  vexel::Path path;
  for (const GeoBoundsNode& node : polygon) {
    // GeoZoneContainsPoint uses the same factor of 10000; the two must change together.
    const vexel::Point point{node.x * 10000.0, node.y * 10000.0};
    if (node.op == 0) {
      path.MoveTo(point);
    } else {
      path.LineTo(point);
      if (node.op == 3) path.Close();
    }
  }
  bounds = vexel::Shape::Fill(std::move(path));
}

bool GeoZoneContainsPoint(std::span<const PDGeoMeasureZone> zones, int32_t index, GeoPoint point) {
  if (index < 0 || static_cast<size_t>(index) >= zones.size()) return false;
  const PDGeoMeasureZone& zone = zones[index];
  const GeoPoint unit = GeoTransformPoint(zone.page_to_unit, point);
  // The negated form also refuses NaN. The margin is half a percent of the zone, 3 units on one
  // 600 wide.
  if (!(unit.x >= -0.005 && unit.x <= 1.005 && unit.y >= -0.005 && unit.y <= 1.005)) return false;
  if (!zone.bounds) return true;
  // The point widens to its grid cell, so 0.25678 covers 2567 to 2568, and any overlap with the
  // outline's area counts as inside.
  const double x = std::trunc(unit.x * 10000);
  const double y = std::trunc(unit.y * 10000);
  return zone.bounds->Classify({x, y, x + 1, y + 1}) != vexel::Overlap::kNone;
}

}  // namespace zolf::geo
