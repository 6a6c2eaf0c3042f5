#include "geospatial/page_control.h"

#include "cos/objects/views.h"
#include "geospatial/registry.h"
#include "values/geometry/fixed.h"

namespace zolf::geo {

int32_t PDPageGeoControl::AddZone(PDPage page, CosObj source, GeoZoneKind kind,
                                  const GeoMatrix& zone) {
  zones_.emplace_back(page, source, kind, zone);
  return static_cast<int32_t>(zones_.size() - 1);
}

bool PDPageGeoControl::AddViewportZone(PDPage page, CosObj viewport) {
  const CosArray box = CosValue(viewport).AsDict().FindArray("BBox");
  double v[4];
  if (!box || box.size() != 4 || !box.ReadNumbers(v)) return false;
  AddZone(page, viewport, GeoZoneKind::kViewport, {v[2] - v[0], 0, 0, v[3] - v[1], v[0], v[1]});
  return true;
}

int32_t PDPageGeoControl::IndexOf(CosObj source) const {
  for (size_t i = 0; i < zones_.size(); ++i) {
    if (zones_[i].source == source) return static_cast<int32_t>(i);
  }
  return -1;
}

CosObj PDPageGeoControl::Zone(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < zones_.size() ? zones_[index].source
                                                                  : kCosNullObj;
}

CosObj PDPageGeoControl::MeasureOf(CosObj source) const {
  const int32_t i = IndexOf(source);
  return i < 0 ? kCosNullObj : zones_[i].measure;
}

std::optional<std::array<GeoPoint, 4>> PDPageGeoControl::CornersOf(CosObj source) const {
  const int32_t i = IndexOf(source);
  if (i < 0) return std::nullopt;
  return zones_[i].corners;
}

CosObj PDPageGeoControl::ZoneAtPoint(GeoPoint point) const {
  for (size_t i = 0; i < zones_.size(); ++i) {
    if (GeoZoneContainsPoint(zones_, static_cast<int32_t>(i), point)) return zones_[i].source;
  }
  return kCosNullObj;
}

GeoPoint PDPageGeoControl::PagePointToGeo(PDDoc doc, const PDGSCoordSys* target,
                                          GeoPoint point) const {
  const int32_t i = IndexOf(ZoneAtPoint(point));
  if (i < 0) return {0, 0};
  const PDGSCoordSys* system = GeoCSOfObject(doc, zones_[i].source);
  if (!system) return {0, 0};
  GeoPoint out = system->ToGeographic(GeoTransformPoint(zones_[i].page_to_cs, point));
  if (target && target == GeoDefaultGeographicCS(doc)) {
    GeoPoint shifted;
    system->ToWGS84(std::span(&out, 1), std::span(&shifted, 1));
    out = shifted;
  }
  return out;
}

void PDPageGeoControl::GeodesicPagePath(PDDoc doc, KSFixedPoint a, KSFixedPoint b,
                                        std::span<KSFixedPoint> out) const {
  if (out.empty()) return;
  const GeoPoint pa{KSFixedToDouble(a.h), KSFixedToDouble(a.v)};
  const GeoPoint pb{KSFixedToDouble(b.h), KSFixedToDouble(b.v)};
  const CosObj zone = ZoneAtPoint(pa);
  const int32_t i = IndexOf(zone);
  const PDGSCoordSys* system = i >= 0 && zone == ZoneAtPoint(pb)
                                   ? GeoCSFromMeasureKey(doc, zones_[i].measure, "GCS")
                                   : nullptr;
  if (!system) {
    out[0] = a;
    for (size_t k = 1; k < out.size(); ++k) out[k] = b;
    return;
  }
  const GeoMatrix& to_cs = zones_[i].page_to_cs;
  const GeoMatrix from_cs = GeoInvertMatrix(to_cs);
  std::vector<GeoPoint> line(out.size());
  system->GeodesicLine(GeoTransformPoint(to_cs, pa), GeoTransformPoint(to_cs, pb), line);
  for (size_t k = 0; k < out.size(); ++k) {
    const GeoPoint p = GeoTransformPoint(from_cs, line[k]);
    out[k] = {KSDoubleToFixed(p.x), KSDoubleToFixed(p.y)};
  }
}

namespace {

CosDict SystemEntry(CosObj measure, bool use_gcs) {
  return CosValue(measure).AsDict().FindDict(use_gcs ? "GCS" : "DCS");
}

}  // namespace

std::optional<GeoZoneCSInfo> GeoZoneCSInfoOf(CosObj measure, bool use_gcs) {
  const CosDict entry = SystemEntry(measure, use_gcs);
  if (!entry || !entry.Has("Type")) return std::nullopt;
  GeoZoneCSInfo info{.type = entry.Get("Type").handle()};
  const CosValue epsg = entry.Get("EPSG");
  if (!epsg.IsNull()) {
    if (epsg.Type() != kCosInteger) return std::nullopt;
    info.epsg = *epsg.AsInt();
  }
  const CosValue wkt = entry.Get("WKT");
  if (!wkt.IsNull()) {
    if (wkt.Type() != kCosString) return std::nullopt;
    info.wkt = wkt.AsString();
    return info;
  }
  if (epsg.IsNull()) return std::nullopt;
  return info;
}

std::optional<CosObj> GeoZoneCSTypeOf(CosObj measure, bool use_gcs) {
  const CosDict entry = SystemEntry(measure, use_gcs);
  if (!entry) return std::nullopt;
  const CosValue type = entry.Get("Type");
  if (!type.AsCosName()) return std::nullopt;
  return type.handle();
}

}  // namespace zolf::geo
