// The georeferenced zones of one page and the questions asked of them: which zone lies under a
// page point, where a page point falls on the earth, the geodesic between two page points, and
// the coordinate-system entries of a zone's measure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geospatial/measure_zone.h"
#include "runtime/slots.h"
#include "zolf/geometry.h"

namespace zolf::geo {

class PDPageGeoControl {
 public:
  static constexpr Layer kLayer = Layer::kGeospatial;

  // Appends a zone made for source; the result is its index.
  int32_t AddZone(PDPage page, CosObj source, GeoZoneKind kind, const GeoMatrix& zone);
  // A viewport of the page's VP array: a zone over its BBox of exactly four numbers, with or
  // without a Measure. False, with nothing added, for another BBox.
  bool AddViewportZone(PDPage page, CosObj viewport);

  const std::vector<PDGeoMeasureZone>& zones() const { return zones_; }
  int32_t IndexOf(CosObj source) const;
  // The source of zone index, or the null object.
  CosObj Zone(int32_t index) const;
  CosObj MeasureOf(CosObj source) const;
  std::optional<std::array<GeoPoint, 4>> CornersOf(CosObj source) const;
  // The source of the first zone that contains the point, or the null object.
  CosObj ZoneAtPoint(GeoPoint point) const;
  // (0, 0) outside every zone. With the document's WGS 84 system as target, the zone's datum is
  // shifted to WGS 84.
  GeoPoint PagePointToGeo(PDDoc doc, const PDGSCoordSys* target, GeoPoint point) const;
  // count points from a to b along the geodesic when both lie in one zone; otherwise a, then b
  // repeated.
  void GeodesicPagePath(PDDoc doc, KSFixedPoint a, KSFixedPoint b,
                        std::span<KSFixedPoint> out) const;

 private:
  std::vector<PDGeoMeasureZone> zones_;
};

// A direct viewport dictionary /Viewport with BBox rect [minX minY maxX maxY], Name and Measure,
// added to control as a zone. The page's VP array is not changed.
CosObj GeoMakeViewport(PDPageGeoControl& control, PDPage page, const std::array<double, 4>& rect,
                       std::string_view name, CosObj measure);

// The page's control, made and scanned on its first need; lent. Without the projection engine it
// stays empty.
PDPageGeoControl& PDPageGetGeoControl(PDPage page);
// Adds the zones of the page's VP array (from its last viewport) and of the images and forms of
// its content that carry a GEO measure, then those of its LGIDict. Nothing without the engine.
void PDGeoScanPage(PDPageGeoControl& control, PDPage page);
// Whether the page's control holds the zones of a scan.
bool PDGeoPageIsScanned(PDPage page);
// Forgets the page's zones; the next question scans the page again.
void PDGeoReleasePageControl(PDPage page);
int32_t PDGeoZoneCount(PDPage page);
// (longitude, latitude) of a page point in target; (0, 0) outside every zone.
GeoPoint PDGeoPagePointToGeo(PDPage page, const PDGSCoordSys* target, GeoPoint point);
// The zone's measure; the null object without the engine or without a zone for source.
CosObj PDGeoGetZoneMeasure(PDPage page, CosObj source);
// The geographic system of the zone measure's GCS, or null.
const PDGeographicCS* PDGeoZoneGeographicCS(PDPage page, CosObj source);
// count points from a to b: along the geodesic when both lie in one zone, else a and then b.
void PDGeoGeodesicPagePath(PDPage page, KSFixedPoint a, KSFixedPoint b, int32_t count,
                           KSFixedPoint* out);
CosObj PDGeoGetZone(PDPage page, int32_t index);
CosObj PDGeoZoneAtPoint(PDPage page, GeoPoint point);

struct GeoZoneCSInfo {
  CosObj type;
  std::optional<std::string_view> wkt;
  int32_t epsg = -1;
};
// The Type, WKT and EPSG of a measure's GCS (or DCS); nothing when the entry has no Type, when
// EPSG is not an integer or WKT not a string, or when it has neither.
std::optional<GeoZoneCSInfo> GeoZoneCSInfoOf(CosObj measure, bool use_gcs);
// The entry's Type when it is a name.
std::optional<CosObj> GeoZoneCSTypeOf(CosObj measure, bool use_gcs);
// The same for the measure of the page's zone of source; nothing without the engine.
std::optional<GeoZoneCSInfo> PDGeoGetZoneCSInfo(PDPage page, CosObj source, bool use_gcs);
std::optional<CosObj> PDGeoGetZoneCSType(PDPage page, CosObj source, bool use_gcs);

}  // namespace zolf::geo
