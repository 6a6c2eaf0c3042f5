// The entries of the "PDGeospatial" function table, in the forms that plug-ins call. A
// coordinate system travels as an opaque pointer; without the projection engine none exists, and
// every look-up gives its empty result.
#pragma once

#include <cstdint>

#include "geospatial/jpx_georef.h"
#include "geospatial/measure.h"
#include "geospatial/registry.h"
#include "zolf/base.h"

namespace zolf::geo {

void* GeoSelectGeographicCSFromEPSG(PDDoc doc, uint32_t code);
void* GeoSelectGeographicCSFromWKT(PDDoc doc, const char* wkt);
void* GeoSelectProjectedCSFromEPSG(PDDoc doc, uint32_t code);
void* GeoSelectProjectedCSFromWKT(PDDoc doc, const char* wkt);
// The null object for a null or short record, as for bad arguments.
CosObj GeoSelectCreateMeasureDict(PDDoc doc, const GeoMeasureParams* params);
KSBool GeoSelectIsEngineAvailable();
// These three raise kErrBadParameter for a null system.
KSBool GeoSelectCSIsProjected(void* system);
void* GeoSelectCSGetGeographicCS(void* system);
// Answers count whatever the conversion reported; failed points are (0, 0).
int32_t GeoSelectCSConvertPoints(void* source, void* target, int32_t count, const double* points,
                                 double* out);
void* GeoSelectProjectedCSFromParams(PDDoc doc, void* geographic, int32_t code, int32_t count,
                                     const uint32_t* keys, const double* values);
// Name buffers receive at most 64 bytes with their zero; every output is cleared first.
void GeoSelectSpheroidInfo(int32_t code, char* name, double* axis, double* flattening);
void GeoSelectDatumInfo(int32_t code, char* datum_name, char* spheroid_name, double* axis,
                        double* flattening);
void* GeoSelectGeographicCSFromParams(PDDoc doc, const GeoGeogCSParams* params);
// The page's zones: found on the first scan, appended again by a later one. Nothing without the
// engine.
void GeoSelectScanPage(PDPage page);
// The null object for a null page.
CosObj GeoSelectCreateMeasureFromJPXImage(PDPage page, CosObj image);
void GeoSelectSetGeoTIFFHandler(GeoTIFFHandler handler);
void GeoSelectReleasePageControl(PDPage page);

}  // namespace zolf::geo
