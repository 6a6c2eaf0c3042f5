// GEO measure dictionaries: how one is recognised under an object's Measure, and how the library
// writes one for a coordinate system and its paired points (ISO 32000-2, 12.10).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "geospatial/coord_systems.h"

namespace zolf::geo {

struct GeoMeasureParams {
  uint64_t size;  // sizeof(GeoMeasureParams)
  const PDGSCoordSys* gcs;
  const PDGSCoordSys* dcs;  // or null
  uint16_t linear_unit;     // indexes of the PDU tables
  uint16_t area_unit;
  uint16_t angular_unit;
  uint32_t bounds_count;
  const double* bounds;  // pairs (x, y) in the unit square
  uint32_t point_count;
  const double* geographic_points;  // pairs (longitude, latitude) for a geographic GCS
  const double* local_points;       // pairs (x, y)
};

// A new indirect GEO measure of the document; the null object without a GCS system, points, or
// with a unit index beyond its table.
CosObj PDGeoCreateMeasureDict(PDDoc doc, const GeoMeasureParams& params);

// Puts 2 x count numbers of 12 significant digits under key; with swap each pair is written
// (second, first). Nothing when there are no points.
void GeoPutPointArray(CosDoc cos, CosDict dict, std::string_view key, uint32_t count,
                      const double* points, bool swap);

// The object's Measure when it is a GEO measure, else the null object.
CosObj GeoMeasureOfXObject(CosObj object);
bool GeoHasGeoMeasure(CosObj object);
// The same test, answered false without the projection engine.
bool PDGeoIsGeoMeasure(CosObj object);

}  // namespace zolf::geo
