// What the geospatial 3D conversion asks of a page's zones: where a zone lies on the page, whether
// it can be meshed, its coordinate systems, and the geography of its page points.
#pragma once

#include <optional>

#include "geospatial/geo_mesh.h"
#include "geospatial/page_control.h"

namespace zolf::geo {

// Page points to (longitude, latitude) in the target system through the page's zones.
class GeoPageZoneGeography final : public GeoZoneGeography {
 public:
  GeoPageZoneGeography(const PDPageGeoControl& control, PDDoc doc, const PDGSCoordSys* target)
      : control_(control), doc_(doc), target_(target) {}
  GeoPosition PagePointToGeo(double x, double y) override;

 private:
  const PDPageGeoControl& control_;
  PDDoc doc_;
  const PDGSCoordSys* target_;
};

// The zone's BBox {left, top, right, bottom} when it has one, else the bounds of its corners.
std::optional<KSFixedRect> GeoZoneRect(const PDPageGeoControl& control, CosObj zone);
// A GEO measure and a rectangle of non-zero width and height.
bool GeoZoneUsable(const PDPageGeoControl& control, CosObj zone);

struct GeoZoneSystems {
  const PDGeographicCS* zone = nullptr;   // the geographic system of the zone's GCS
  const PDGeographicCS* wgs84 = nullptr;  // null when no conversion is needed
  bool identity = true;
};
GeoZoneSystems GeoZoneSystemsOf(PDDoc doc, const PDPageGeoControl& control, CosObj zone);

}  // namespace zolf::geo
