/*
 * Implements a small in-memory projection engine that the library reaches by procedure name. Find
 * maps each name to a local function, and kModule carries Find to the library when a TestEngine is
 * constructed. Handles are raw Object pointers: systems and transformations are owned by the live
 * map, while units, datums and other parts are owned by the object they came from. The conversions
 * share conversion_limit, which lets a test make them stop early. Both globals are unsynchronised,
 * and the TestEngine destructor resets them, so engine scopes must not overlap.
 */
#include "geospatial/test_engine.h"

#include "geospatial/registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace zolf::geo::test {
namespace {

enum class Kind {
  kGeogcs,
  kProjcs,
  kTransformation,
  kUnit,
  kDatum,
  kSpheroid,
  kMethod,
  kParameter
};

// One struct serves every kind of handle. The meaning of a and b depends on the kind: axis and
// flattening for a spheroid, the factor for a unit, the value for a parameter. For a system,
// parameters holds a single entry, the name and factor of its unit; for a transformation it holds
// the real parameters.
struct Object {
  Kind kind;
  std::string text;  // the WKT, or the name of a part
  double a = 0, b = 0;
  Object* link = nullptr;  // a datum's spheroid
  std::vector<std::pair<std::string, double>> parameters;
  // Held by pointer so that handles already given out stay valid when the vector grows.
  std::vector<std::unique_ptr<Object>> parts;  // units, datums and the like live with the owner
};

// Owns the top-level objects, keyed by their own address, so a handle is enough to find and erase
// one.
std::map<Object*, std::unique_ptr<Object>> live;
// Negative means no limit.
int conversion_limit = -1;

Object* Make(Kind kind, std::string text, double a = 0, double b = 0) {
  auto object = std::make_unique<Object>(Object{kind, std::move(text), a, b, nullptr, {}, {}});
  // The raw pointer is taken before the move, which leaves object empty.
  Object* raw = object.get();
  live.emplace(raw, std::move(object));
  return raw;
}

// Each call appends a new part, even for the same question asked twice, and the result dies with
// its owner. Parts never enter live.
Object* Part(Object* owner, Kind kind, std::string text, double a = 0, double b = 0) {
  owner->parts.push_back(
      std::make_unique<Object>(Object{kind, std::move(text), a, b, nullptr, {}, {}}));
  return owner->parts.back().get();
}

Object* O(PeObject object) { return static_cast<Object*>(object); }

// Erasing also destroys the parts of the object. A null or unknown handle matches no key and does
// nothing.
void Delete(PeObject object) { live.erase(O(object)); }

// The quoted name after key[ and the numbers that follow it, as written by the library.
bool Element(const std::string& text, const char* key, std::size_t from, std::string* name,
             double* first, double* second) {
  // The key includes its bracket, as in UNIT[, so a bare word in the text does not match.
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos) return false;
  const std::size_t open = text.find('"', at);
  const std::size_t close = text.find('"', open + 1);
  if (open == std::string::npos || close == std::string::npos) return false;
  *name = text.substr(open + 1, close - open - 1);
  char* end = nullptr;
  // Skips the closing quote and the comma: in UNIT["Degree",0.0174532925199433] the cursor lands
  // on the first 0. Where another element follows, as after a datum's name, strtod reads nothing
  // and the result is 0.
  const char* cursor = text.c_str() + close + 2;
  *first = std::strtod(cursor, &end);
  // Without a comma straight after the first number, second keeps the value that the caller gave
  // it.
  if (second && end && *end == ',') *second = std::strtod(end + 1, nullptr);
  return true;
}

PeObject Geogcs(const char* wkt) {
  const std::string text = wkt;
  // With a start position of 0, rfind matches only at the beginning of the text, so a PROJCS that
  // contains a GEOGCS is refused.
  if (text.rfind("GEOGCS[", 0) != 0) return nullptr;
  std::string datum, spheroid, unit;
  double axis = 0, inverse = 0, radians = 0, ignored = 0;
  if (!Element(text, "DATUM[", 0, &datum, &ignored, nullptr) ||
      !Element(text, "SPHEROID[", 0, &spheroid, &axis, &inverse) ||
      !Element(text, "UNIT[", text.rfind("UNIT["), &unit, &radians, nullptr) || axis <= 0) {
    return nullptr;
  }
  Object* system = Make(Kind::kGeogcs, text);
  // The text holds the inverse flattening, with 0 standing for a sphere. So 298.257223563 is
  // stored as about 0.00335281, and 0 stays 0 instead of dividing by zero.
  Object* spheroid_object =
      Part(system, Kind::kSpheroid, spheroid, axis, inverse == 0 ? 0 : 1 / inverse);
  // The spheroid is added first and the datum second; GeogcsDatum relies on the datum being part
  // 1.
  Part(system, Kind::kDatum, datum)->link = spheroid_object;
  system->parameters.emplace_back(unit, radians);
  return system;
}

PeObject Projcs(const char* wkt) {
  const std::string text = wkt;
  if (text.rfind("PROJCS[", 0) != 0 || text.find("GEOGCS[") == std::string::npos) return nullptr;
  std::string unit;
  double factor = 0;
  // The search starts at the last UNIT[ because the nested GEOGCS has its own. In the factory's
  // UTM text this picks Meter with 1.0, not Degree.
  if (!Element(text, "UNIT[", text.rfind("UNIT["), &unit, &factor, nullptr) || factor <= 0) {
    return nullptr;
  }
  Object* system = Make(Kind::kProjcs, text, factor);
  system->parameters.emplace_back(unit, factor);
  return system;
}

}  // namespace

// An unknown code gives an empty string, which FactoryGeogcs turns into a null handle. Tests also
// use this text as the expected value, so its wording must match what the library writes.
std::string TestGeogcsText(int code) {
  switch (code) {
    case 4326:
      return "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
             "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    case 4267:
      return "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID["
             "\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
             "0.0174532925199433]]";
    default:
      return {};
  }
}

namespace {

extern "C" {
PeObject FactoryGeogcs(int code) {
  const std::string text = TestGeogcsText(code);
  return text.empty() ? nullptr : Geogcs(text.c_str());
}
// Every accepted code gets the same WGS 84 base and projection; only the number in the name
// differs.
PeObject FactoryProjcs(int code) {
  if (code < 32601 || code > 32760) return nullptr;
  const std::string text = "PROJCS[\"WGS_1984_UTM_" + std::to_string(code) + "\"," +
                           TestGeogcsText(4326) +
                           ",PROJECTION[\"Transverse_Mercator\"],UNIT[\"Meter\",1.0]]";
  return Projcs(text.c_str());
}
// 1173: a translation; 1612: a coordinate frame; 1613: a position vector; 9999: another method.
PeObject FactoryGeogtran(int code) {
  const char* method = code == 1173   ? "Geocentric_Translation"
                       : code == 1612 ? "Coordinate_Frame"
                       : code == 1613 ? "Position_Vector"
                       : code == 9999 ? "Longitude_Rotation"
                                      : nullptr;
  if (!method) return nullptr;
  Object* tran = Make(Kind::kTransformation, method);
  // All four methods carry the same seven values, so a result that differs between codes comes
  // from the method name. The fractions make truncation visible, and the mixed signs show when a
  // rotation is negated.
  tran->parameters = {{"X_Axis_Translation", -8.9},  {"Y_Axis_Translation", 160.2},
                      {"Z_Axis_Translation", 176.7}, {"X_Axis_Rotation", 1.9},
                      {"Y_Axis_Rotation", -2.5},     {"Z_Axis_Rotation", 3.0},
                      {"Scale_Difference", 4.7}};
  return tran;
}
// Always null, and Find registers it for spheroids as well, so neither kind can be made from a
// code.
PeObject FactoryDatum(int) { return nullptr; }
PeObject GeogtranFromString(const char* text) {
  if (std::strncmp(text, "GEOGTRAN[", 9) != 0) return nullptr;
  Object* tran = Make(Kind::kTransformation, text);
  // The names include the comma that precedes the number, so the value starts right after the
  // match. A missing parameter counts as 0, which keeps X, Y and Z at indexes 0, 1 and 2.
  for (const char* name : {"X_Axis_Translation,", "Y_Axis_Translation,", "Z_Axis_Translation,"}) {
    const char* at = std::strstr(text, name);
    tran->parameters.emplace_back(name, at ? std::strtod(at + std::strlen(name), nullptr) : 0);
  }
  return tran;
}
// The buffer must hold kPeTextSize bytes; a longer text is cut and still terminated.
int ToString(PeObject object, char* buffer) {
  std::snprintf(buffer, kPeTextSize, "%s", O(object)->text.c_str());
  return 1;
}
// Valid only for systems, whose parsers put the unit in parameters[0].
PeObject Unit(PeObject system) {
  Object* owner = O(system);
  return Part(owner, Kind::kUnit, owner->parameters[0].first, owner->parameters[0].second);
}
double UnitFactor(PeObject unit) { return O(unit)->a; }
char* Name(PeObject object, char* buffer) {
  std::snprintf(buffer, kPeNameSize, "%s", O(object)->text.c_str());
  return buffer;
}
PeObject GeogcsDatum(PeObject system) { return O(system)->parts.at(1).get(); }
PeObject DatumSpheroid(PeObject datum) { return O(datum)->link; }
double SpheroidAxis(PeObject spheroid) { return O(spheroid)->a; }
double SpheroidFlattening(PeObject spheroid) { return O(spheroid)->b; }
// Points come in the geographic unit, degrees here.
constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180;
// Scales both coordinates by about 111319.49, so 15 degrees become about 1669792 metres. With a
// limit set, the points past it stay unchanged, and the returned count, lower than the one asked
// for, is the only sign of failure.
int GeogToProj(PeObject system, int count, PePoint* points) {
  const int done = conversion_limit < 0 ? count : std::min(count, conversion_limit);
  (void)system;
  for (int i = 0; i < done; ++i) {
    points[i].x *= kMetresPerDegree;
    points[i].y *= kMetresPerDegree;
  }
  return done;
}
int ProjToGeog(PeObject system, int count, PePoint* points) {
  const int done = conversion_limit < 0 ? count : std::min(count, conversion_limit);
  (void)system;
  for (int i = 0; i < done; ++i) {
    points[i].x /= kMetresPerDegree;
    points[i].y /= kMetresPerDegree;
  }
  return done;
}
// Only x moves, by the first parameter taken as a plain offset: with code 1173, 10 becomes 1.1.
// Geog2ToGeog1 subtracts the same value, so a round trip returns to the start, apart from
// rounding. The conversion limit does not apply here.
int Geog1ToGeog2(PeObject tran, int count, PePoint* points, PePoint*) {
  for (int i = 0; i < count; ++i) points[i].x += O(tran)->parameters.at(0).second;
  return count;
}
int Geog2ToGeog1(PeObject tran, int count, PePoint* points, PePoint*) {
  for (int i = 0; i < count; ++i) points[i].x -= O(tran)->parameters.at(0).second;
  return count;
}
// Uses the spherical law of cosines on angles in radians and ignores its second argument. From (0,
// 0) to a longitude of pi/2 on the equator, c is 0, so the distance is axis * pi/2 and the azimuth
// pi/2. The clamp keeps rounding just beyond 1 from making acos return NaN. The reverse azimuth is
// always 0.
void GeodesicDistance(double axis, double, double lon1, double lat1, double lon2, double lat2,
                      double* distance, double* azimuth12, double* azimuth21) {
  const double c =
      std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(lon2 - lon1);
  *distance = axis * std::acos(std::clamp(c, -1.0, 1.0));
  *azimuth12 = std::atan2(
      std::sin(lon2 - lon1) * std::cos(lat2),
      std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(lon2 - lon1));
  *azimuth21 = 0;
}
void GeodesicCoordinate(double axis, double, double lon, double lat, double distance,
                        double azimuth, double* out_lon, double* out_lat) {
  // The distance becomes an angle on a sphere of radius axis. The latitude has to be written
  // first, since the longitude formula reads it back.
  const double d = distance / axis;
  *out_lat =
      std::asin(std::sin(lat) * std::cos(d) + std::cos(lat) * std::sin(d) * std::cos(azimuth));
  *out_lon = lon + std::atan2(std::sin(azimuth) * std::sin(d) * std::cos(lat),
                              std::cos(d) - std::sin(lat) * std::sin(*out_lat));
}
// A factory transformation's text is the bare method name without a bracket, so find returns npos
// and substr keeps it whole.
PeObject GeogtranMethod(PeObject tran) {
  return Part(O(tran), Kind::kMethod, O(tran)->text.substr(0, O(tran)->text.find('[')));
}
// The caller's slots must have room for every parameter: seven from the factory, three from a
// parsed text. They are filled in stored order.
int GeogtranParameters(PeObject tran, PeObject* slots) {
  int count = 0;
  for (const auto& [name, value] : O(tran)->parameters) {
    slots[count++] = Part(O(tran), Kind::kParameter, name, value);
  }
  return count;
}
double ParameterValue(PeObject parameter) { return O(parameter)->a; }
void Nothing() {}
}

// The pointers lose their type here, so the caller must cast each one back to its exact signature
// before calling it.
EngineProcedure Find(const char* name) {
  static const std::map<std::string, EngineProcedure> procedures = {
      {"pe_factory_geogcs", reinterpret_cast<EngineProcedure>(&FactoryGeogcs)},
      {"pe_factory_projcs", reinterpret_cast<EngineProcedure>(&FactoryProjcs)},
      {"pe_factory_geogtran", reinterpret_cast<EngineProcedure>(&FactoryGeogtran)},
      {"pe_factory_datum", reinterpret_cast<EngineProcedure>(&FactoryDatum)},
      {"pe_factory_spheroid", reinterpret_cast<EngineProcedure>(&FactoryDatum)},
      {"pe_geogcs_from_string", reinterpret_cast<EngineProcedure>(&Geogcs)},
      {"pe_projcs_from_string", reinterpret_cast<EngineProcedure>(&Projcs)},
      {"pe_geogtran_from_string", reinterpret_cast<EngineProcedure>(&GeogtranFromString)},
      {"pe_geogcs_to_string", reinterpret_cast<EngineProcedure>(&ToString)},
      {"pe_projcs_to_string", reinterpret_cast<EngineProcedure>(&ToString)},
      {"pe_geogcs_del", reinterpret_cast<EngineProcedure>(&Delete)},
      {"pe_projcs_del", reinterpret_cast<EngineProcedure>(&Delete)},
      {"pe_geogtran_del", reinterpret_cast<EngineProcedure>(&Delete)},
      {"pe_geogcs_unit", reinterpret_cast<EngineProcedure>(&Unit)},
      {"pe_projcs_unit", reinterpret_cast<EngineProcedure>(&Unit)},
      {"pe_unit_factor", reinterpret_cast<EngineProcedure>(&UnitFactor)},
      {"pe_unit_name", reinterpret_cast<EngineProcedure>(&Name)},
      {"pe_datum_name", reinterpret_cast<EngineProcedure>(&Name)},
      {"pe_spheroid_name", reinterpret_cast<EngineProcedure>(&Name)},
      {"pe_method_name", reinterpret_cast<EngineProcedure>(&Name)},
      {"pe_parameter_name", reinterpret_cast<EngineProcedure>(&Name)},
      {"pe_geogcs_datum", reinterpret_cast<EngineProcedure>(&GeogcsDatum)},
      {"pe_datum_spheroid", reinterpret_cast<EngineProcedure>(&DatumSpheroid)},
      {"pe_spheroid_axis", reinterpret_cast<EngineProcedure>(&SpheroidAxis)},
      {"pe_spheroid_flattening", reinterpret_cast<EngineProcedure>(&SpheroidFlattening)},
      {"pe_geog_to_proj", reinterpret_cast<EngineProcedure>(&GeogToProj)},
      {"pe_proj_to_geog", reinterpret_cast<EngineProcedure>(&ProjToGeog)},
      {"pe_geog1_to_geog2", reinterpret_cast<EngineProcedure>(&Geog1ToGeog2)},
      {"pe_geog2_to_geog1", reinterpret_cast<EngineProcedure>(&Geog2ToGeog1)},
      {"pe_geodesic_distance", reinterpret_cast<EngineProcedure>(&GeodesicDistance)},
      {"pe_geodesic_coordinate", reinterpret_cast<EngineProcedure>(&GeodesicCoordinate)},
      {"pe_geogtran_method", reinterpret_cast<EngineProcedure>(&GeogtranMethod)},
      {"pe_geogtran_parameters", reinterpret_cast<EngineProcedure>(&GeogtranParameters)},
      {"pe_parameter_value", reinterpret_cast<EngineProcedure>(&ParameterValue)},
  };
  // An unknown name gets Nothing instead of null, so a misspelt entry above would not show up as a
  // missing procedure.
  const auto found = procedures.find(name);
  if (found != procedures.end()) return found->second;
  // The entry points that the library resolves but never calls.
  return &Nothing;
}

// Has static storage, so the pointer given to InstallEngineModule stays valid for the whole run.
const EngineModule kModule{&Find};

}  // namespace

TestEngine::TestEngine() {
  // Shuts the library down before the new module goes in, so the test does not start on state from
  // an earlier engine.
  PDGeospatialTerm();
  test_seam::InstallEngineModule(&kModule);
  conversion_limit = -1;
}

TestEngine::~TestEngine() {
  // The shutdown comes first, while the procedures and objects still exist for any handle that the
  // library releases through them. Clearing live then frees what nobody deleted.
  PDGeospatialTerm();
  test_seam::InstallEngineModule(nullptr);
  live.clear();
  conversion_limit = -1;
}

// Counts top-level objects only; units, datums and other parts are not included.
int TestEngine::LiveObjects() { return static_cast<int>(live.size()); }
void TestEngine::LimitConversions(int count) { conversion_limit = count; }

}  // namespace zolf::geo::test
