// A georeferenced region of a page: a viewport, image or form with its GEO measure, and what
// queries on it need, computed once: the maps between its unit square, the page and the
// coordinates of its GCS, its corners on the page and its Bounds polygon for hit tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "geospatial/coord_systems.h"
#include "graphics/model/shape.h"
#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf::geo {

// [a b c d e f]: (x, y) to (a x + c y + e, b x + d y + f).
using GeoMatrix = std::array<double, 6>;
inline constexpr GeoMatrix kGeoIdentity = {1, 0, 0, 1, 0, 0};

// The identity for a matrix whose b c - a d is 0.
GeoMatrix GeoInvertMatrix(const GeoMatrix& m);
GeoPoint GeoTransformPoint(const GeoMatrix& m, GeoPoint p);
void GeoTransformPoints(std::span<GeoPoint> points, const GeoMatrix& m);

// The map from page space to the coordinates of system, fitted from the measure's LPTS (unit
// square, through zone) and GPTS (latitude first); the identity when it cannot be fitted.
GeoMatrix GeoComputeRegistration(const PDGSCoordSys* system, CosObj measure, const GeoMatrix& zone);

enum class GeoZoneKind : uint32_t { kViewport = 1, kImage = 2, kForm = 3 };

struct PDGeoMeasureZone {
  PDGeoMeasureZone(PDPage page, CosObj source, GeoZoneKind kind, const GeoMatrix& zone);

  PDPage page = nullptr;
  CosObj source;
  CosObj measure;  // may be the null object
  GeoZoneKind kind;
  // The unit square's (0, 0), (0, 1), (1, 1), (1, 0) on the page.
  std::array<GeoPoint, 4> corners{};
  GeoMatrix page_to_unit = kGeoIdentity;
  GeoMatrix page_to_cs = kGeoIdentity;
  GeoMatrix zone = kGeoIdentity;
  GeoMatrix cs_to_page = kGeoIdentity;
  // The Bounds polygon in unit coordinates times 10000; null when it is the whole square.
  Ref<const vexel::Shape> bounds;
};

// One point of the Bounds polygon in unit coordinates, with its operator: 0 move, 1 line, 3 close.
struct GeoBoundsNode {
  float x = 0;
  float y = 0;
  uint8_t op = 0;
};
// The measure's Bounds polygon, closed; empty without an array of at least one point.
std::vector<GeoBoundsNode> GeoBoundsPolygon(CosObj measure);

// Whether the page point lies in zone index of zones.
bool GeoZoneContainsPoint(std::span<const PDGeoMeasureZone> zones, int32_t index, GeoPoint point);

}  // namespace zolf::geo
