// Where every coordinate system is found or made: by WKT text, EPSG code, parameters, UTM and
// state-plane zones, or a GEOGCS or PROJCS dictionary. Systems are shared through one
// process-wide cache per class, keyed by text; each document maps its keys and dictionaries to
// them. Every look-up answers null without the projection engine.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "geospatial/coord_systems.h"

namespace zolf::geo {

// The systems of a text; the TOWGS84 element, when given, goes into the text's DATUM first. The
// EPSG code takes no part in the key: the first call for a text decides the code. doc may be null.
PDGeographicCS* GeoFindOrMakeGeographicCS(PDDoc doc, uint32_t epsg, std::string_view wkt,
                                          std::string_view towgs84);
PDProjectedCS* GeoFindOrMakeProjectedCS(PDDoc doc, uint32_t epsg, std::string_view wkt,
                                        std::string_view towgs84);

PDGeographicCS* PDGeoGetGeographicCSFromEPSG(PDDoc doc, uint32_t code);
PDProjectedCS* PDGeoGetProjectedCSFromEPSG(PDDoc doc, uint32_t code);
PDGeographicCS* PDGeoGetGeographicCSFromWKT(PDDoc doc, const char* wkt);
PDProjectedCS* PDGeoGetProjectedCSFromWKT(PDDoc doc, const char* wkt);
// With a datum transformation to WGS 84 by its EPSG code (0 for none).
PDGeographicCS* GeoGeographicCSFromCodes(PDDoc doc, uint32_t code, uint32_t transformation);
PDProjectedCS* GeoProjectedCSFromCodes(PDDoc doc, uint32_t code, uint32_t transformation);
PDProjectedCS* GeoUTMProjectedCS(PDDoc doc, int zone, bool north, int datum_code,
                                 uint32_t transformation);
PDProjectedCS* GeoStatePlaneProjectedCS(PDDoc doc, int zone, int datum_code,
                                        uint32_t transformation);
PDGeographicCS* GeoDefaultGeographicCS(PDDoc doc);

struct GeoGeogCSParams {
  uint32_t size;
  const char* name;
  const char* datum_name;
  const char* spheroid_name;
  double semi_major_axis;
  double inverse_flattening;
  const char* meridian_name;
  double meridian_longitude;
  const char* unit_name;
  double unit_degrees;
};

PDGeographicCS* PDGeoGeographicCSFromParams(PDDoc doc, std::string_view name,
                                            std::string_view datum, std::string_view spheroid,
                                            double axis, double inverse_flattening,
                                            std::string_view meridian, double meridian_longitude,
                                            std::string_view unit, double unit_degrees);
PDGeographicCS* PDGeoGetGeographicCSFromParams(PDDoc doc, const GeoGeogCSParams& params);
PDProjectedCS* GeoMakeProjectedCS(PDDoc doc, std::string_view name,
                                  const PDGeographicCS& geographic, std::string_view projection,
                                  std::span<const PDGSParameter> parameters, std::string_view unit,
                                  double unit_factor);
// A custom projection from GeoTIFF projection-parameter keys and values, for a
// coordinate-transformation code from 1 to 28; null for another code or no pairs.
PDProjectedCS* PDGeoGetProjectedCSFromParams(PDDoc doc, const PDGeographicCS& geographic,
                                             int transformation_code,
                                             std::span<const uint32_t> keys,
                                             std::span<const double> values);

// The system of a GEOGCS or PROJCS dictionary of the document, by its WKT or else its EPSG.
PDGeographicCS* GeoGeographicCSFromDict(PDDoc doc, CosObj dict);
PDProjectedCS* GeoProjectedCSFromDict(PDDoc doc, CosObj dict);
// The system of a measure dictionary's entry under key (GCS or DCS).
PDGSCoordSys* GeoCSFromMeasureKey(PDDoc doc, CosObj measure, std::string_view key);
// The system of the GCS of an object's Measure; WGS 84 for a Type other than the two.
PDGSCoordSys* GeoCSOfObject(PDDoc doc, CosObj object);

// Names of at most kPeNameSize bytes; the outputs are cleared first.
struct GeoDatumInfo {
  std::string datum_name;
  std::string spheroid_name;
  double axis = 0;
  double flattening = 0;
};
GeoDatumInfo PDGeoGetDatumInfo(int code);
GeoDatumInfo PDGeoGetSpheroidInfo(int code);

// Makes the process-wide caches once the engine is loaded; nothing without the engine.
void GeoEnsureInitialized();
// Frees the caches and unloads the engine, when they were made.
void PDGeospatialTerm();

}  // namespace zolf::geo
