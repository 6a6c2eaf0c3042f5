/*
 * Answers the 3D conversion's questions about a zone by combining its dictionary, the page control
 * and the registry. GeoZoneUsable builds on GeoZoneRect, which prefers the zone's own BBox to its
 * corners. GeoZoneSystemsOf decides separately whether coordinates need converting to WGS 84. None
 * of these functions keeps state.
 */
#include "geospatial/zone_geography.h"

#include <algorithm>

#include "cos/objects/views.h"
#include "geospatial/measure.h"
#include "geospatial/registry.h"
#include "values/geometry/fixed.h"

namespace zolf::geo {

// The control is held by reference, so it must outlive this object.
GeoPosition GeoPageZoneGeography::PagePointToGeo(double x, double y) {
  const GeoPoint g = control_.PagePointToGeo(doc_, target_, {x, y});
  return {g.x, g.y};
}

std::optional<KSFixedRect> GeoZoneRect(const PDPageGeoControl& control, CosObj zone) {
  // The array is ordered left, bottom, right, top: [0 0 612 792] gives top 792 and bottom 0. Its
  // values are taken as written, without sorting.
  const CosArray box = CosValue(zone).AsDict().FindArray("BBox");
  if (box) {
    return KSFixedRect{.left = CosFixedValue(box.Get(0)),
                       .top = CosFixedValue(box.Get(3)),
                       .right = CosFixedValue(box.Get(2)),
                       .bottom = CosFixedValue(box.Get(1))};
  }
  const auto corners = control.CornersOf(zone);
  if (!corners) return std::nullopt;
  const auto [min_x, max_x] =
      std::minmax_element(corners->begin(), corners->end(),
                          [](const GeoPoint& a, const GeoPoint& b) { return a.x < b.x; });
  const auto [min_y, max_y] =
      std::minmax_element(corners->begin(), corners->end(),
                          [](const GeoPoint& a, const GeoPoint& b) { return a.y < b.y; });
  // The larger y becomes top, matching the BBox case, where y grows upward.
  return KSFixedRect{.left = KSDoubleToFixed(min_x->x),
                     .top = KSDoubleToFixed(max_y->y),
                     .right = KSDoubleToFixed(max_x->x),
                     .bottom = KSDoubleToFixed(min_y->y)};
}

bool GeoZoneUsable(const PDPageGeoControl& control, CosObj zone) {
  if (!PDGeoIsGeoMeasure(zone)) return false;
  const auto rect = GeoZoneRect(control, zone);
  // Compared in fixed point, so a zone too thin to differ after conversion counts as empty.
  return rect && rect->left != rect->right && rect->bottom != rect->top;
}

// Without a geographic system, all fields keep their defaults: null pointers and identity true.
GeoZoneSystems GeoZoneSystemsOf(PDDoc doc, const PDPageGeoControl& control, CosObj zone) {
  GeoZoneSystems systems;
  const PDGSCoordSys* system = GeoCSFromMeasureKey(doc, control.MeasureOf(zone), "GCS");
  // The zone's system as PDGeoZoneGeographicCS gives it.
  systems.zone = system ? system->GetGeographicCS() : nullptr;
  if (!systems.zone) return systems;
  // The angular unit's factor is 1.0, as the conversion has always written it, not the size of a
  // degree in radians.
  const PDGeographicCS* wgs84 =
      PDGeoGeographicCSFromParams(doc, "GCS_gsat_WGS_1984", "D_gsat_Greenwich", "gsat_WGS_1984",
                                  6378137.0, 298.257223563, "gsat_Greenwich", 0.0, "degree", 1.0);
  // Systems are compared by address, not by parameters. If the WGS 84 system cannot be had, the
  // result also stays an identity.
  if (wgs84 && wgs84 != systems.zone) {
    systems.wgs84 = wgs84;
    systems.identity = false;
  }
  return systems;
}

}  // namespace zolf::geo
