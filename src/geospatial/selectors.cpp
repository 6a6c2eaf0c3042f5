/*
 * Turns the raw pointers, counts and sized records of the plug-in entries into typed calls on the
 * registry, the engine and the page control. Coordinate systems leave through Lent as untyped
 * pointers and come back through System, so a caller may pass back only what an entry here gave
 * it. Bad arguments end in one of two ways, a raise from Require or an empty result, and which one
 * applies differs from entry to entry.
 */
#include "geospatial/selectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geospatial/page_control.h"
#include "runtime/error.h"

namespace zolf::geo {
namespace {

// Null is the one bad value caught here; the cast takes the type of any other pointer on faith.
PDGSCoordSys& System(void* system) {
  Require(system != nullptr);
  return *static_cast<PDGSCoordSys*>(system);
}

// The parameter type turns a derived system into its PDGSCoordSys base before the type is lost, so
// System can cast back to exactly that type. A null system stays null.
void* Lent(const PDGSCoordSys* system) { return const_cast<PDGSCoordSys*>(system); }

void CopyName(const std::string& text, char* buffer) {
  if (!buffer) return;
  // One byte is kept for the terminator, so a longer name is cut to kPeNameSize - 1 characters.
  const std::size_t size = std::min(text.size(), kPeNameSize - 1);
  std::memcpy(buffer, text.data(), size);
  buffer[size] = 0;
}

void Store(double value, double* out) {
  if (out) *out = value;
}

}  // namespace

void* GeoSelectGeographicCSFromEPSG(PDDoc doc, uint32_t code) {
  return Lent(PDGeoGetGeographicCSFromEPSG(doc, code));
}

void* GeoSelectGeographicCSFromWKT(PDDoc doc, const char* wkt) {
  return Lent(PDGeoGetGeographicCSFromWKT(doc, wkt));
}

void* GeoSelectProjectedCSFromEPSG(PDDoc doc, uint32_t code) {
  return Lent(PDGeoGetProjectedCSFromEPSG(doc, code));
}

void* GeoSelectProjectedCSFromWKT(PDDoc doc, const char* wkt) {
  return Lent(PDGeoGetProjectedCSFromWKT(doc, wkt));
}

CosObj GeoSelectCreateMeasureDict(PDDoc doc, const GeoMeasureParams* params) {
  if (!params || params->size < sizeof(GeoMeasureParams)) return kCosNullObj;
  return PDGeoCreateMeasureDict(doc, *params);
}

KSBool GeoSelectIsEngineAvailable() { return GeoEngineIsAvailable(); }

KSBool GeoSelectCSIsProjected(void* system) {
  return System(system).GetKind() == GeoCSKind::kProjected;
}

void* GeoSelectCSGetGeographicCS(void* system) { return Lent(System(system).GetGeographicCS()); }

// Points are interleaved x, y pairs: a count of 2 reads points[0] to points[3] and writes as many
// to out. Input is copied in full before anything is written, so out may be the same array as
// points.
int32_t GeoSelectCSConvertPoints(void* source, void* target, int32_t count, const double* points,
                                 double* out) {
  const PDGSCoordSys& from = System(source);
  const PDGSCoordSys& to = System(target);
  // Comes before the pointer check, so null arrays are accepted with a zero or negative count,
  // which is handed back unchanged.
  if (count <= 0) return count;
  Require(points && out);
  std::vector<GeoPoint> in(static_cast<std::size_t>(count));
  std::vector<GeoPoint> converted(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = {points[2 * i], points[2 * i + 1]};
  from.ConvertPoints(to, in, converted);
  for (std::size_t i = 0; i < in.size(); ++i) {
    out[2 * i] = converted[i].x;
    out[2 * i + 1] = converted[i].y;
  }
  return count;
}

void* GeoSelectProjectedCSFromParams(PDDoc doc, void* geographic, int32_t code, int32_t count,
                                     const uint32_t* keys, const double* values) {
  // Tested before System is called, so a null base system gives null here instead of raising.
  if (!geographic || count <= 0 || !keys || !values) return nullptr;
  const PDGSCoordSys& system = System(geographic);
  // The static_cast below relies on this check: a projected system must not be treated as a
  // PDGeographicCS.
  if (system.GetKind() != GeoCSKind::kGeographic) return nullptr;
  const auto size = static_cast<std::size_t>(count);
  return Lent(PDGeoGetProjectedCSFromParams(doc, static_cast<const PDGeographicCS&>(system), code,
                                            {keys, size}, {values, size}));
}

void GeoSelectSpheroidInfo(int32_t code, char* name, double* axis, double* flattening) {
  // Clearing comes before the look-up, so the outputs are defined even if the look-up does not
  // return.
  CopyName({}, name);
  Store(0, axis);
  Store(0, flattening);
  const GeoDatumInfo info = PDGeoGetSpheroidInfo(code);
  CopyName(info.spheroid_name, name);
  Store(info.axis, axis);
  Store(info.flattening, flattening);
}

void GeoSelectDatumInfo(int32_t code, char* datum_name, char* spheroid_name, double* axis,
                        double* flattening) {
  CopyName({}, datum_name);
  CopyName({}, spheroid_name);
  Store(0, axis);
  Store(0, flattening);
  const GeoDatumInfo info = PDGeoGetDatumInfo(code);
  CopyName(info.datum_name, datum_name);
  CopyName(info.spheroid_name, spheroid_name);
  Store(info.axis, axis);
  Store(info.flattening, flattening);
}

void* GeoSelectGeographicCSFromParams(PDDoc doc, const GeoGeogCSParams* params) {
  Require(params && params->size >= sizeof(GeoGeogCSParams));
  return Lent(PDGeoGetGeographicCSFromParams(doc, *params));
}

void GeoSelectScanPage(PDPage page) {
  Require(page != nullptr);
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return;
  // Asked before the control is fetched, since fetching it may itself bring about the first scan;
  // the explicit scan is then a repeat for a page already scanned.
  const bool scanned = PDGeoPageIsScanned(page);
  PDPageGeoControl& control = PDPageGetGeoControl(page);
  if (scanned) PDGeoScanPage(control, page);
}

void GeoSelectReleasePageControl(PDPage page) {
  Require(page != nullptr);
  GeoEnsureInitialized();
  if (GeoEngineIsAvailable()) PDGeoReleasePageControl(page);
}

CosObj GeoSelectCreateMeasureFromJPXImage(PDPage page, CosObj image) {
  Require(page != nullptr);
  return PDGeoCreateMeasureFromJPXImage(page, image);
}

void GeoSelectSetGeoTIFFHandler(GeoTIFFHandler handler) { PDGeoSetGeoTIFFHandler(handler); }

}  // namespace zolf::geo
