// Pages georeferenced by the older LGIDict entry: each of its dictionaries becomes, in memory, a
// zone of the page's control with a GEO measure written for it. The page itself is not changed.
#pragma once

#include <cstdint>
#include <span>

#include "geospatial/coord_systems.h"
#include "geospatial/page_control.h"

namespace zolf::geo {

// An array converts each of its dictionaries in order, a dictionary itself; anything else nothing.
void GeoConvertLGIDict(PDPageGeoControl& control, PDPage page, CosObj lgi);
void GeoConvertLGIEntry(PDPageGeoControl& control, PDPage page, CosObj entry);

// The system of a projection dictionary, or null.
PDGSCoordSys* GeoLGIProjectionToCS(PDDoc doc, CosObj projection);
PDGeographicCS* GeoLGIDatumToGeographicCS(PDDoc doc, CosObj projection);

struct GeoLGIDatumCodes {
  int32_t geographic = 0;  // -1 for a custom datum
  uint32_t transformation = 0;
};
GeoLGIDatumCodes GeoLGIDatumLookup(CosObj projection);
// The "Zone" entry as an integer (a string read as a decimal number); 0 otherwise.
int32_t GeoLGIZone(CosObj projection);

// The number of leading pairs that agree: |a.x - b.x| <= tolerance and |(a.y - b.y) / a.y| <=
// tolerance.
int32_t GeoCountMatchingPoints(std::span<const GeoPoint> a, std::span<const GeoPoint> b,
                               double tolerance);

// The geographic code of every row of the datum table, in table order (-1 for the custom row).
std::span<const int32_t> GeoLGIDatumGeographicCodesForTesting();

}  // namespace zolf::geo
