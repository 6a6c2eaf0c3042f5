/*
 * Turns codes, parameters, WKT and dictionaries into shared coordinate-system objects. Nearly
 * every route first becomes WKT text and then meets in FindOrMake, which looks in the document's
 * own map, then in the process-wide cache, and makes the system on a miss. FromDict puts a second
 * document map in front of this, keyed by the dictionary object. The caches own the systems and
 * hand out bare pointers, so these live until PDGeospatialTerm, which must come after the last
 * use.
 */
#include "geospatial/registry.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/document.h"
#include "geospatial/doc_control.h"
#include "geospatial/tables.h"
#include "runtime/error.h"
#include "runtime/startup_code.h"

namespace zolf::geo {
namespace {

// Owns the systems, keyed by their final text. Documents keep bare pointers to them, so an entry
// taken out early would leave those pointers dangling; entries go only at shut-down.
struct GeoGlobals {
  std::map<std::string, std::unique_ptr<PDGeographicCS>> geographic;
  std::map<std::string, std::unique_ptr<PDProjectedCS>> projected;
};

// Made once the engine is loaded and freed at shut-down; read and filled under GeoLock.
GeoGlobals* globals = nullptr;

// These overloads let the templates below pick a map by class. The pointer argument is a typed
// null used for overload resolution and is never read; a further system class needs its own
// overload of all three.
auto& CacheOf(GeoGlobals& all, PDGeographicCS*) { return all.geographic; }
auto& CacheOf(GeoGlobals& all, PDProjectedCS*) { return all.projected; }
auto& TextMapOf(PDDocGeoControl& control, PDGeographicCS*) { return control.geographic_by_text; }
auto& TextMapOf(PDDocGeoControl& control, PDProjectedCS*) { return control.projected_by_text; }
auto& DictMapOf(PDDocGeoControl& control, PDGeographicCS*) { return control.geographic_by_dict; }
auto& DictMapOf(PDDocGeoControl& control, PDProjectedCS*) { return control.projected_by_dict; }

template <class System>
System* FindOrMake(PDDoc doc, uint32_t epsg, std::string_view wkt, std::string_view towgs84) {
  if (!GeoEngineIsAvailable()) return nullptr;
  // Takes and releases GeoLock by itself, so it is called before the lock is held below.
  GeoEnsureInitialized();
  std::string key(wkt);
  // The key is the text after the insertion, so one EPSG code with and without a datum
  // transformation makes two separate systems.
  if (!wkt.empty() && !towgs84.empty()) key = GeoWKTInsertIntoDatum(wkt, towgs84).value_or("");
  PDDocGeoControl* control = doc ? &PDDocGetGeoControl(doc) : nullptr;
  if (control) {
    auto& map = TextMapOf(*control, static_cast<System*>(nullptr));
    if (auto found = map.find(key); found != map.end()) return found->second;
  }
  System* answer = nullptr;
  {
    // One lock for the find and the make, so that two threads never make one text twice.
    const std::lock_guard held(GeoLock());
    // The lock was free since GeoEnsureInitialized returned, so a shut-down may have run in
    // between and cleared the pointer.
    if (!globals) return nullptr;
    auto& cache = CacheOf(*globals, static_cast<System*>(nullptr));
    if (auto found = cache.find(key); found != cache.end()) {
      answer = found->second.get();
    } else {
      std::unique_ptr<System> made;
      // When the constructor raises an error nothing is cached, and the next call for the same
      // text tries again.
      if (Try([&] { made = std::make_unique<System>(key, epsg); }) != kNoError) return nullptr;
      // The address is taken before the move; moving the unique_ptr into the map leaves the object
      // where it is.
      answer = made.get();
      cache.emplace(key, std::move(made));
    }
  }
  // Reached only with a system in hand, as the failures have returned above, so no null is
  // recorded for the document.
  if (control) TextMapOf(*control, static_cast<System*>(nullptr)).emplace(key, answer);
  return answer;
}

template <class System>
System* FromDict(PDDoc doc, CosObj object, std::string_view type,
                 System* (*from_text)(PDDoc, const char*), System* (*from_code)(PDDoc, uint32_t)) {
  if (!GeoEngineIsAvailable()) return nullptr;
  const CosDict dict = CosValue(object).AsDict();
  if (!dict) return nullptr;
  auto& map = DictMapOf(PDDocGetGeoControl(doc), static_cast<System*>(nullptr));
  // A hit skips the Type test below: the map belongs to one class and is filled only after that
  // test has passed.
  if (auto found = map.find(object); found != map.end()) return found->second.second;
  const auto name = dict.Get("Type").AsCosName();
  if (!name || name->Text() != type) return nullptr;
  System* answer = nullptr;
  // WKT wins over EPSG. When the WKT is there but makes no system, the answer is null and the EPSG
  // entry is not tried.
  if (const auto wkt = dict.FindString("WKT")) {
    answer = from_text(doc, std::string(*wkt).c_str());
  } else if (const auto code = dict.FindInt("EPSG")) {
    // Refused before the cast, since -1 would turn into the code 4294967295.
    if (*code <= 0) return nullptr;
    answer = from_code(doc, static_cast<uint32_t>(*code));
  } else {
    return nullptr;
  }
  // Only a success is kept; a dictionary that failed is read anew at the next call.
  if (answer) map.emplace(object, std::pair{CosRef(dict), answer});
  return answer;
}

std::optional<std::string_view> TypeName(CosDict dict) {
  if (!dict) return std::nullopt;
  const auto name = dict.Get("Type").AsCosName();
  if (!name) return std::nullopt;
  return name->Text();
}

}  // namespace

PDGeographicCS* GeoFindOrMakeGeographicCS(PDDoc doc, uint32_t epsg, std::string_view wkt,
                                          std::string_view towgs84) {
  return FindOrMake<PDGeographicCS>(doc, epsg, wkt, towgs84);
}

PDProjectedCS* GeoFindOrMakeProjectedCS(PDDoc doc, uint32_t epsg, std::string_view wkt,
                                        std::string_view towgs84) {
  return FindOrMake<PDProjectedCS>(doc, epsg, wkt, towgs84);
}

PDGeographicCS* PDGeoGetGeographicCSFromEPSG(PDDoc doc, uint32_t code) {
  return GeoGeographicCSFromCodes(doc, code, 0);
}

PDProjectedCS* PDGeoGetProjectedCSFromEPSG(PDDoc doc, uint32_t code) {
  return GeoProjectedCSFromCodes(doc, code, 0);
}

PDGeographicCS* PDGeoGetGeographicCSFromWKT(PDDoc doc, const char* wkt) {
  // The null test comes first because a string_view cannot be built from a null pointer. The code
  // 0 stands for a text that came without one.
  return wkt ? GeoFindOrMakeGeographicCS(doc, 0, wkt, {}) : nullptr;
}

PDProjectedCS* PDGeoGetProjectedCSFromWKT(PDDoc doc, const char* wkt) {
  return wkt ? GeoFindOrMakeProjectedCS(doc, 0, wkt, {}) : nullptr;
}

// Looks up the text of the code and goes on by text. A code without text ends in null before any
// cache is touched, and transformation 0 leaves towgs84 empty, so FindOrMake uses the text
// unchanged.
PDGeographicCS* GeoGeographicCSFromCodes(PDDoc doc, uint32_t code, uint32_t transformation) {
  const std::string wkt = GeoWKTForGeogCode(static_cast<int>(code));
  if (wkt.empty()) return nullptr;
  const std::string towgs84 =
      transformation ? GeoTOWGS84FromGeogTran(static_cast<int>(transformation)) : "";
  return GeoFindOrMakeGeographicCS(doc, code, wkt, towgs84);
}

PDProjectedCS* GeoProjectedCSFromCodes(PDDoc doc, uint32_t code, uint32_t transformation) {
  const std::string wkt = GeoWKTForProjCode(static_cast<int>(code));
  if (wkt.empty()) return nullptr;
  const std::string towgs84 =
      transformation ? GeoTOWGS84FromGeogTran(static_cast<int>(transformation)) : "";
  return GeoFindOrMakeProjectedCS(doc, code, wkt, towgs84);
}

// Goes from zone to code to text: zone 33, north, on WGS 84 becomes code 32633, and
// GeoProjectedCSFromCodes does the rest. A zone or datum outside GeoUTMCode's range gives 0 and so
// null.
PDProjectedCS* GeoUTMProjectedCS(PDDoc doc, int zone, bool north, int datum_code,
                                 uint32_t transformation) {
  const int code = GeoUTMCode(zone, north, datum_code);
  if (code <= 0) return nullptr;
  return GeoProjectedCSFromCodes(doc, static_cast<uint32_t>(code), transformation);
}

PDProjectedCS* GeoStatePlaneProjectedCS(PDDoc doc, int zone, int datum_code,
                                        uint32_t transformation) {
  const int code = GeoStatePlaneCode(zone, datum_code);
  if (code <= 0) return nullptr;
  return GeoProjectedCSFromCodes(doc, static_cast<uint32_t>(code), transformation);
}

PDGeographicCS* GeoDefaultGeographicCS(PDDoc doc) {
  return PDGeoGetGeographicCSFromEPSG(doc, kWgs84Code);
}

// Writes the parameters as WKT and looks that up, so calls whose text comes out the same share one
// system.
PDGeographicCS* PDGeoGeographicCSFromParams(PDDoc doc, std::string_view name,
                                            std::string_view datum, std::string_view spheroid,
                                            double axis, double inverse_flattening,
                                            std::string_view meridian, double meridian_longitude,
                                            std::string_view unit, double unit_degrees) {
  if (!GeoEngineIsAvailable()) return nullptr;
  const std::string text = GeoWriteGeogCSWKT(name, datum, spheroid, axis, inverse_flattening,
                                             meridian, meridian_longitude, unit, unit_degrees);
  return GeoFindOrMakeGeographicCS(doc, 0, text, {});
}

PDGeographicCS* PDGeoGetGeographicCSFromParams(PDDoc doc, const GeoGeogCSParams& p) {
  // Turns a null name into an empty view, as building a string_view from null is undefined.
  auto text = [](const char* value) { return std::string_view(value ? value : ""); };
  return PDGeoGeographicCSFromParams(doc, text(p.name), text(p.datum_name), text(p.spheroid_name),
                                     p.semi_major_axis, p.inverse_flattening, text(p.meridian_name),
                                     p.meridian_longitude, text(p.unit_name), p.unit_degrees);
}

// The geographic system goes in as its WKT, not as a pointer, so the new system's key holds the
// whole definition.
PDProjectedCS* GeoMakeProjectedCS(PDDoc doc, std::string_view name,
                                  const PDGeographicCS& geographic, std::string_view projection,
                                  std::span<const PDGSParameter> parameters, std::string_view unit,
                                  double unit_factor) {
  if (!GeoEngineIsAvailable()) return nullptr;
  const std::string text =
      GeoWriteProjCSWKT(name, geographic.wkt(), projection, parameters, unit, unit_factor);
  return PDGeoGetProjectedCSFromWKT(doc, text.c_str());
}

PDProjectedCS* PDGeoGetProjectedCSFromParams(PDDoc doc, const PDGeographicCS& geographic,
                                             int transformation_code,
                                             std::span<const uint32_t> keys,
                                             std::span<const double> values) {
  const ProjectionRow* row = GeoProjectionRow(transformation_code);
  // Keys and values pair up by index; what the longer list has beyond the shorter one is ignored.
  const std::size_t count = std::min(keys.size(), values.size());
  if (!row || count == 0 || !GeoEngineIsAvailable()) return nullptr;
  std::vector<PDGSParameter> parameters;
  for (std::size_t i = 0; i < count; ++i) {
    // Without this a zero key would match the placeholder entry of kNone and add a parameter named
    // "unknown".
    if (keys[i] == 0) continue;
    // For code 1, keys 3080, 3092 and 3079 with values 9, 0.9996 and 45 give central_meridian 9
    // and scale_factor 0.9996; 3079 is not in the row and is dropped. The parameters follow the
    // order of the caller's keys.
    for (const ProjectionParameterKey& each : row->parameters) {
      if (each.key == keys[i]) parameters.push_back({std::string(each.name), values[i]});
    }
  }
  return GeoMakeProjectedCS(doc, "PCS_Custom", geographic, row->projection, parameters, "Meter",
                            1.0);
}

PDGeographicCS* GeoGeographicCSFromDict(PDDoc doc, CosObj dict) {
  return FromDict<PDGeographicCS>(doc, dict, "GEOGCS", &PDGeoGetGeographicCSFromWKT,
                                  &PDGeoGetGeographicCSFromEPSG);
}

PDProjectedCS* GeoProjectedCSFromDict(PDDoc doc, CosObj dict) {
  return FromDict<PDProjectedCS>(doc, dict, "PROJCS", &PDGeoGetProjectedCSFromWKT,
                                 &PDGeoGetProjectedCSFromEPSG);
}

// A missing entry, a missing Type and any Type but these two all give null; there is no default
// here, unlike in GeoCSOfObject.
PDGSCoordSys* GeoCSFromMeasureKey(PDDoc doc, CosObj measure, std::string_view key) {
  const CosDict system = CosValue(measure).AsDict().FindDict(key);
  const auto type = TypeName(system);
  if (type == "PROJCS") return GeoProjectedCSFromDict(doc, system);
  if (type == "GEOGCS") return GeoGeographicCSFromDict(doc, system);
  return nullptr;
}

PDGSCoordSys* GeoCSOfObject(PDDoc doc, CosObj object) {
  const CosDict system = CosValue(object).AsDict().FindDict("Measure").FindDict("GCS");
  const auto type = TypeName(system);
  if (!type) return nullptr;
  // The default below is for another Type only: a PROJCS or GEOGCS dictionary that fails to make a
  // system gives null, not WGS 84.
  if (type == "PROJCS") return GeoProjectedCSFromDict(doc, system);
  if (type == "GEOGCS") return GeoGeographicCSFromDict(doc, system);
  return GeoDefaultGeographicCS(doc);
}

namespace {

// Copies a spheroid's name, axis and flattening into `info` and releases the spheroid.
void TakeSpheroid(const EngineApi& api, PeObject spheroid, GeoDatumInfo& info) {
  std::array<char, kPeNameSize> name{};
  api.spheroid_name(spheroid, name.data());
  // Ends the text inside the buffer even if the call filled it to the last byte, as the assignment
  // below reads up to a zero.
  name.back() = 0;
  info.spheroid_name = name.data();
  info.axis = api.spheroid_axis(spheroid);
  info.flattening = api.spheroid_flattening(spheroid);
  api.spheroid_del(spheroid);
}

}  // namespace

// On failure the result keeps its defaults, empty names and zeros, so an empty datum_name tells
// the caller that nothing was found. The lock is held across all the engine calls, from making the
// datum to deleting it.
GeoDatumInfo PDGeoGetDatumInfo(int code) {
  GeoDatumInfo info;
  if (!GeoEngineIsAvailable()) return info;
  const std::lock_guard held(GeoLock());
  const EngineApi& api = GeoEngine()->api;
  PeObject datum = api.factory_datum(code);
  if (!datum) return info;
  std::array<char, kPeNameSize> name{};
  api.datum_name(datum, name.data());
  name.back() = 0;
  info.datum_name = name.data();
  // TakeSpheroid deletes the spheroid itself, so it must not be touched afterwards; the datum is
  // deleted on its own below.
  if (PeObject spheroid = api.datum_spheroid(datum)) TakeSpheroid(api, spheroid, info);
  api.datum_del(datum);
  return info;
}

GeoDatumInfo PDGeoGetSpheroidInfo(int code) {
  GeoDatumInfo info;
  if (!GeoEngineIsAvailable()) return info;
  const std::lock_guard held(GeoLock());
  const EngineApi& api = GeoEngine()->api;
  // Only the spheroid fields are filled; datum_name stays empty.
  if (PeObject spheroid = api.factory_spheroid(code)) TakeSpheroid(api, spheroid, info);
  return info;
}

// The test is made under the lock, so two threads cannot both make the caches. Without the engine
// the pointer stays null and a later call can still make them.
void GeoEnsureInitialized() {
  const std::lock_guard held(GeoLock());
  if (!globals && GeoEngineIsAvailable()) globals = new GeoGlobals;
}

// Takes the caches down first and the engine after them, all under one lock. The pointers handed
// out and those kept in document maps are dead once the caches are gone.
ZOLF_SHUTDOWN_CODE void PDGeospatialTerm() {
  const std::lock_guard held(GeoLock());
  if (globals) {
    // Projected systems point at geographic ones: free them first.
    globals->projected.clear();
    delete globals;
    // Lets a FindOrMake that waited for the lock see that the caches are gone and answer null.
    globals = nullptr;
  }
  // An engine that was only asked for has no caches, and is unloaded all the same.
  if (GeoEngineCurrentState() == GeoEngineState::kLoaded) GeoUnloadProjectionEngine();
}

}  // namespace zolf::geo
