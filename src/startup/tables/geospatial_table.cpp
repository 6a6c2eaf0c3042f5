// The "PDGeospatial" table.

#include "geospatial/selectors.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {

TableEntries GeospatialEntries() {
  using namespace geo;
  static const TableEntry entries[] = {
      Internal<GeoSelectGeographicCSFromEPSG>(1),
      Internal<GeoSelectGeographicCSFromWKT>(2),
      Internal<GeoSelectProjectedCSFromEPSG>(3),
      Internal<GeoSelectProjectedCSFromWKT>(4),
      Internal<GeoSelectCreateMeasureDict>(5),
      Internal<GeoSelectIsEngineAvailable>(7),
      Internal<GeoSelectCSIsProjected>(8),
      Internal<GeoSelectCSGetGeographicCS>(9),
      Internal<GeoSelectCSConvertPoints>(10),
      Internal<GeoSelectProjectedCSFromParams>(13),
      Internal<GeoSelectSpheroidInfo>(15),
      Internal<GeoSelectDatumInfo>(16),
      Internal<GeoSelectGeographicCSFromParams>(17),
      Internal<GeoSelectScanPage>(11),
      Internal<GeoSelectReleasePageControl>(12),
      Internal<GeoSelectCreateMeasureFromJPXImage>(6),
      Internal<GeoSelectSetGeoTIFFHandler>(14),
  };
  return entries;
}

}  // namespace zolf::startup
