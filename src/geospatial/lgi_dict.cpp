/*
 * Turns the LGIDict georeference of a page into viewports with GEO measures. GeoConvertLGIDict
 * hands each dictionary it finds to GeoConvertLGIEntry, which resolves the projection through the
 * constant tables into a coordinate system, then collects pairs of page and map points from the
 * registration, the CTM and the neatline. The map points are converted to geographic ones and the
 * page points are scaled to the unit square of the neatline's box before both go into a measure.
 * An entry whose projection cannot be resolved, or whose neatline has no area, adds no viewport.
 */
#include "geospatial/lgi_dict.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cos/objects/views.h"
#include "document/document.h"
#include "geospatial/engine.h"
#include "geospatial/measure.h"
#include "geospatial/registry.h"
#include "values/geometry/fixed.h"
#include "values/numbers/number_text.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

struct LGIParameter {
  std::string_view key;   // of the projection dictionary
  std::string_view name;  // the WKT parameter
};

constexpr LGIParameter kFalseEasting{"FalseEasting", "false_easting"};
constexpr LGIParameter kFalseNorthing{"FalseNorthing", "false_northing"};
constexpr LGIParameter kCentralMeridian{"CentralMeridian", "central_meridian"};

// The lists say which keys a projection reads and what its WKT calls them. One key can go by
// several names: OriginLatitude becomes latitude_of_origin here, standard_parallel_1 in kListC and
// latitude_of_center in kListE. A projection given the wrong list would therefore get its latitude
// under the wrong parameter.
constexpr std::array<LGIParameter, 6> kListA = {{kFalseEasting,
                                                 kFalseNorthing,
                                                 kCentralMeridian,
                                                 {"StandardParallelOne", "standard_parallel_1"},
                                                 {"StandardParallelTwo", "standard_parallel_2"},
                                                 {"OriginLatitude", "latitude_of_origin"}}};
constexpr std::array<LGIParameter, 4> kListB = {
    {kFalseEasting, kFalseNorthing, kCentralMeridian, {"OriginLatitude", "latitude_of_origin"}}};
// The first three rows of kListB, for projections without a latitude of origin. It relies on
// OriginLatitude staying last in that list.
constexpr std::span<const LGIParameter> kListB3{kListB.data(), 3};
constexpr std::array<LGIParameter, 4> kListC = {
    {kFalseEasting, kFalseNorthing, kCentralMeridian, {"OriginLatitude", "standard_parallel_1"}}};
constexpr std::array<LGIParameter, 4> kListD = {
    {kFalseEasting, kFalseNorthing, kCentralMeridian, {"StandardParallel", "standard_parallel_1"}}};
constexpr std::array<LGIParameter, 4> kListE = {{kFalseEasting,
                                                 kFalseNorthing,
                                                 {"OriginLatitude", "latitude_of_center"},
                                                 {"CentralMeridian", "longitude_of_center"}}};
constexpr std::array<LGIParameter, 5> kListF = {{kFalseEasting,
                                                 kFalseNorthing,
                                                 kCentralMeridian,
                                                 {"ScaleFactor", "scale_factor"},
                                                 {"OriginLatitude", "latitude_of_origin"}}};

// The kind picks the way GeoLGIProjectionToCS builds a system. Kinds without a case there, such as
// kGeocentric, kBritishGrid and kNewZealandGrid, are recognized codes that still give no system.
enum class LGIKind : int {
  kNone = 0,
  kGeographic = 1,
  kGeocentric = 2,
  kGeodetic = 3,
  kProjected = 4,
  kOnSphere = 5,
  kMercator = 6,
  kUTM = 7,
  kStatePlane = 8,
  kBritishGrid = 10,
  kNewZealandGrid = 11,
};

struct LGIProjectionType {
  std::string_view code;
  std::string_view projection;
  LGIKind kind;
  std::span<const LGIParameter> parameters;
};

// The projection column is read only for the kProjected, kMercator and kOnSphere rows; UTM and
// state plane systems are built by their own functions. Keep the array size equal to the number of
// rows: a spare row would have an empty code and would match an empty ProjectionType.
constexpr std::array<LGIProjectionType, 30> kProjectionTypes = {{
    {"GEOCENTRIC", "NONE", LGIKind::kGeocentric, {}},
    {"GEODETIC", "NONE", LGIKind::kGeodetic, {}},
    {"GEOGRAPHIC", "NONE", LGIKind::kGeographic, {}},
    {"NONE", "NONE", LGIKind::kNone, {}},
    {"AC", "Albers", LGIKind::kProjected, kListA},
    {"AL", "Azimuthal_Equidistant", LGIKind::kOnSphere, kListB},
    {"BF", "Bonne", LGIKind::kProjected, kListC},
    {"BN", "British_National_Grid", LGIKind::kBritishGrid, {}},
    {"CP", "Equidistant_Cylindrical", LGIKind::kOnSphere, kListD},
    {"CS", "Cassini", LGIKind::kProjected, kListB},
    {"ED", "Eckert_VI", LGIKind::kOnSphere, kListB3},
    {"EF", "Eckert_IV", LGIKind::kOnSphere, kListB3},
    {"GN", "Gnomonic", LGIKind::kOnSphere, kListE},
    {"LE", "Lambert_Conformal_Conic", LGIKind::kProjected, kListA},
    {"LI", "Cylindrical_Equal_Area", LGIKind::kProjected, kListC},
    {"MC", "Mercator", LGIKind::kMercator, kListC},
    {"MH", "Miller_Cylindrical", LGIKind::kOnSphere, kListB3},
    {"MP", "Mollweide", LGIKind::kOnSphere, kListB3},
    {"NT", "New_Zealand_Map_Grid", LGIKind::kNewZealandGrid, {}},
    {"NY", "Lambert_Conformal_Conic", LGIKind::kProjected, kListA},
    {"OD", "Orthographic", LGIKind::kOnSphere, kListE},
    {"PG", "Stereographic_North_Pole", LGIKind::kProjected, kListC},
    {"PH", "Polyconic", LGIKind::kProjected, kListB},
    {"SA", "Sinusoidal", LGIKind::kProjected, kListB3},
    {"SD", "Stereographic", LGIKind::kOnSphere, kListB},
    {"SPCS", "NONE", LGIKind::kStatePlane, {}},
    {"TC", "Transverse_Mercator", LGIKind::kProjected, kListF},
    {"TX", "Transverse_Mercator", LGIKind::kProjected, kListF},
    {"UT", "Transverse_Mercator", LGIKind::kUTM, {}},
    {"VA", "Van_der_Grinten_I", LGIKind::kOnSphere, kListB3},
}};

// A datum is a geographic system together with the transformation that goes with it. "NAS-A" and
// "NAS-B" both give system 4267, but with transformations 1174 and 1175, so the two numbers have
// to travel together.
struct LGIDatum {
  std::string_view code;
  int32_t geographic;  // -1: custom
  uint32_t transformation;
};

// Searched in order; some codes name one system with different transformations.
constexpr std::array<LGIDatum, 231> kDatums = {{
    {"ADI-A", 4201, 1103},   {"ADI-B", 4201, 1106},   {"ADI-C", 4201, 1104},
    {"ADI-D", 4201, 1105},   {"ADI-E", 4201, 1101},   {"ADI-F", 4201, 1102},
    {"ADI-M", 4201, 1100},   {"AFG", 4205, 1107},     {"AIA", 4601, 15811},
    {"AIN-A", 4204, 1110},   {"AIN-B", 4204, 1111},   {"AMA", 4169, 1577},
    {"ANO", 37231, 15794},   {"ARF-A", 4209, 1114},   {"ARF-B", 4209, 1116},
    {"ARF-C", 4209, 1117},   {"ARF-D", 4209, 1118},   {"ARF-E", 4209, 1119},
    {"ARF-F", 4209, 1120},   {"ARF-G", 4209, 1121},   {"ARF-H", 4209, 1115},
    {"ARF-M", 4209, 1113},   {"ARS-A", 4210, 1284},   {"ARS-B", 4210, 1285},
    {"ARS-M", 4210, 1122},   {"ASC", 4712, 15797},    {"ASM", 4404, 1444},
    {"ASQ", 37214, 15799},   {"ATF", 37212, 15796},   {"AUA", 4202, 1108},
    {"AUG", 4203, 1108},     {"BAT", 4238, 8178},     {"BER", 4216, 1124},
    {"BID", 4165, 1547},     {"BOO", 4218, 8174},     {"BUR", 4219, 1126},
    {"CAC", 4717, 15804},    {"CAI", 4221, 1127},     {"CAO", 37216, 15803},
    {"CAP", 4222, 1128},     {"CAZ", 4715, 15802},    {"CCD", 4156, 108270},
    {"CGE", 37223, 1130},    {"CHI", 4672, 1080},     {"CHU", 4224, 1131},
    {"COA", 4225, 1132},     {"Custom", -1, 0},       {"DAL", 4155, 1518},
    {"DID", 4736, 15812},    {"DOB", 37221, 108263},  {"EAS", 4719, 15806},
    {"ENW", 37229, 15822},   {"EST", 104101, 108261}, {"EUR-7", 4230, 108121},
    {"EUR-M", 4230, 108111}, {"EUR-A", 4230, 1134},   {"EUR-B", 4230, 1140},
    {"EUR-C", 4230, 1139},   {"EUR-D", 4230, 1145},   {"EUR-E", 4230, 1136},
    {"EUR-F", 4230, 1137},   {"EUR-G", 4230, 1138},   {"EUR-H", 4230, 1085275},
    {"EUR-I", 4230, 1142},   {"EUR-J", 4230, 1143},   {"EUR-K", 4230, 1138},
    {"EUR-L", 4230, 1144},   {"EUR-S", 4230, 1133},   {"EUR-T", 4230, 1245},
    {"EUS", 4668, 15752},    {"FAH", 37206, 1256},    {"FLO", 37245, 1887},
    {"FOT", 37240, 108262},  {"GAA", 4684, 15713},    {"GDS", 4283, 0},
    {"GEO", 4272, 0},        {"GIZ", 37218, 108259},  {"GRA", 37241, 1886},
    {"GSE", 4238, 1897},     {"GUA", 4675, 1070},     {"HEN", 4255, 1246},
    {"HER", 104102, 108264}, {"HIT", 4248, 1892},     {"HJO", 4658, 1951},
    {"HKD", 4738, 15842},    {"HTN", 4236, 1152},     {"IBE", 4714, 15801},
    {"IDN", 4238, 1248},     {"IND-B", 37202, 1155},  {"IND-I", 37203, 1156},
    {"IND-P", 37203, 1247},  {"INF-A", 4239, 1153},   {"ING-A", 4131, 1542},
    {"ING-B", 4131, 1543},   {"INH-A", 4240, 1154},   {"INH-A1", 4240, 1304},
    {"IRL", 4002, 1229},     {"ISG", 37242, 15813},   {"IST", 37233, 15808},
    {"JOH", 4725, 15809},    {"KAN", 4244, 1157},     {"KEA", 4245, 1158},
    {"KEG", 4698, 15850},    {"KGS", 4166, 1558},     {"KUS", 4735, 15810},
    {"LCF", 37243, 108268},  {"LEH", 4250, 1159},     {"LIB", 4251, 1160},
    {"LUZ-A", 4253, 1161},   {"LUZ-B", 4253, 1162},   {"MAS", 4262, 1165},
    {"MER", 104261, 108279}, {"MID", 4727, 15817},    {"MIK", 4256, 1164},
    {"MIN-A", 4263, 1167},   {"MIN-B", 4263, 1168},   {"MOD", 104127, 8175},
    {"MPO", 4266, 1163},     {"MVS", 4731, 15821},    {"NAH-A", 4270, 1189},
    {"NAH-B", 4270, 1191},   {"NAH-C", 4270, 1190},   {"NAP", 4158, 1192},
    {"NAR", 4269, 0},        {"NAR-A", 4269, 0},      {"NAR-B", 4269, 0},
    {"NAR-C", 4269, 0},      {"NAR-D", 4269, 0},      {"NAR-E", 4269, 1251},
    {"NAR-H", 4269, 1252},   {"NAS", 4267, 1172},     {"NAS-A", 4267, 1174},
    {"NAS-B", 4267, 1175},   {"NAS-C", 4267, 1173},   {"NAS-D", 4267, 1176},
    {"NAS-E", 4267, 1172},   {"NAS-F", 4267, 1179},   {"NAS-G", 4267, 1181},
    {"NAS-H", 4267, 1180},   {"NAS-I", 4267, 1182},   {"NAS-J", 4267, 1183},
    {"NAS-L", 4267, 1187},   {"NAS-N", 4267, 1171},   {"NAS-O", 4267, 1184},
    {"NAS-P", 4267, 1170},   {"NAS-Q", 4267, 1177},   {"NAS-R", 4267, 1178},
    {"NAS-T", 4267, 1186},   {"NAS-U", 4267, 1186},   {"NAS-V", 4267, 1249},
    {"NAS-W", 4267, 1250},   {"NSD", 4307, 1253},     {"OEG", 4229, 1148},
    {"OGB-7", 4277, 1314},   {"OGB-A", 4277, 1196},   {"OGB-B", 4277, 1197},
    {"OGB-C", 4277, 1198},   {"OGB-D", 4277, 1199},   {"OGB-M", 4277, 1195},
    {"OHA-A", 4135, 15825},  {"OHA-B", 4135, 15826},  {"OHA-C", 4135, 15827},
    {"OHA-D", 4135, 15825},  {"OHA-M", 4135, 15824},  {"PHA", 4713, 15800},
    {"PIT", 4729, 15819},    {"PLN", 4728, 15815},    {"POS", 4615, 1888},
    {"PRP-A", 4248, 1202},   {"PRP-B", 4248, 1203},   {"PRP-C", 4248, 1204},
    {"PRP-D", 4248, 1205},   {"PRP-E", 4248, 1206},   {"PRP-F", 4248, 1207},
    {"PRP-G", 4248, 1208},   {"PRP-H", 4248, 1209},   {"PRP-M", 4248, 1201},
    {"PTB", 4620, 1880},     {"PTN", 4282, 1200},     {"PUK", 4284, 1254},
    {"PUR", 4139, 1893},     {"QAT", 4286, 1561},     {"QUO", 4287, 8111},
    {"REU", 4626, 15751},    {"SAE", 4730, 15820},    {"SAN-A", 4618, 1865},
    {"SAN-B", 4618, 1866},   {"SAN-C", 4618, 1867},   {"SAN-D", 4618, 1868},
    {"SAN-E", 4618, 1869},   {"SAN-F", 4618, 1870},   {"SAN-G", 4618, 1872},
    {"SAN-H", 4618, 1873},   {"SAN-I", 4618, 1874},   {"SAN-J", 4618, 1871},
    {"SAN-K", 4618, 1875},   {"SAN-L", 4618, 1875},   {"SAN-M", 4618, 1864},
    {"SAO", 37249, 1885},    {"SAP", 4292, 1225},     {"SCK", 4293, 1226},
    {"SGM", 37250, 1965},    {"SHB", 37238, 15798},   {"SIR", 4170, 0},
    {"SOA", 37207, 108269},  {"SPK-A", 37257, 1287},  {"SPK-B", 37257, 1288},
    {"SPK-C", 37257, 1289},  {"SPK-D", 37257, 1290},  {"SPK-E", 37257, 1291},
    {"SPK-F", 37257, 1292},  {"SPK-G", 37257, 1293},  {"SRL", 104103, 1614},
    {"TAN", 4297, 1227},     {"TDC", 4734, 15816},    {"TIL", 4298, 1228},
    {"TOY-A", 4301, 1231},   {"TOY-B", 4301, 1232},   {"TOY-B1", 4301, 1305},
    {"TOY-C", 4301, 1233},   {"TOY-M", 4301, 1230},   {"TRN", 4707, 15795},
    {"VOI", 104304, 1294},   {"VOR", 104305, 8158},   {"WAK", 4733, 15823},
    {"WD", 4322, 1127},      {"WE", 4326, 0},         {"WGC", 4322, 1127},
    {"WGE", 4326, 0},        {"YAC", 4309, 1234},     {"ZAN", 4311, 1235},
}};

constexpr int kSphereGeographicCode = 4047;
// The largest difference at which a registered map point still agrees with its CTM image: absolute
// in x, relative in y.
constexpr double kTolerance = 0.001;

// An LGIDict number: a string of decimal text; anything else reads as 0.
double StringNumber(CosValue value) {
  const auto text = value.AsString();
  if (!text) return 0;
  // The copy gives the text the terminating null that the conversion needs.
  const std::string copy(*text);
  return KSCheckedAtof(copy.c_str());
}

// Gives the table row of a projection, or null when Type is not the name Projection, the code is
// missing or the table lacks it. Codes are compared exactly, so "ut" does not find "UT".
const LGIProjectionType* ProjectionType(CosDict projection) {
  const auto type = projection.Get("Type").AsCosName();
  if (!type || type->Text() != "Projection") return nullptr;
  const auto code = projection.FindString("ProjectionType");
  if (!code) return nullptr;
  for (const LGIProjectionType& row : kProjectionTypes) {
    if (row.code == *code) return &row;
  }
  return nullptr;
}

// Every parameter of the list is emitted, in list order; a key that is missing or not a string
// yields 0, so an incomplete dictionary still makes a full parameter set.
std::vector<PDGSParameter> Parameters(CosDict projection, std::span<const LGIParameter> list) {
  std::vector<PDGSParameter> parameters;
  parameters.reserve(list.size());
  for (const LGIParameter& each : list) {
    parameters.push_back({std::string(each.name), StringNumber(projection.Get(each.key))});
  }
  return parameters;
}

// Builds a UTM system in one of two ways: for geographic codes 4322 and 4326 from the zone number
// and the codes, and for other datums, custom ones included, as a Transverse Mercator projection
// spelled out over the datum's own geographic system.
PDGSCoordSys* UTMSystem(PDDoc doc, CosDict projection) {
  const GeoLGIDatumCodes codes = GeoLGIDatumLookup(projection);
  if (codes.geographic == 0) return nullptr;
  const int32_t zone = GeoLGIZone(projection);
  // Only the sixty zones have a central meridian of their own.
  if (zone < 1 || zone > 60) return nullptr;
  const auto hemisphere = projection.FindString("Hemisphere");
  // A missing Hemisphere means north, and only a value beginning with a capital S means south.
  const bool north = !hemisphere || !hemisphere->starts_with('S');
  if (codes.geographic == 4322 || codes.geographic == 4326) {
    return GeoUTMProjectedCS(doc, zone, north, codes.geographic, codes.transformation);
  }
  const PDGeographicCS* base = GeoLGIDatumToGeographicCS(doc, projection);
  if (!base) return nullptr;
  char name[128];
  std::snprintf(name, sizeof name, "CUSTOM_%s_UTM_ZONE_%ld%s", "datumname", static_cast<long>(zone),
                north ? "N" : "S");
  // The zones are six degrees wide, counted from 180 degrees west, and the meridian is the middle
  // of the zone: zone 1 gives -177, zone 33 gives 15 and zone 60 gives 177. The false northing of
  // 10000000 in the south keeps northings below the equator positive.
  const std::array<PDGSParameter, 5> parameters = {{
      {"false_easting", 500000.0},
      {"false_northing", north ? 0.0 : 10000000.0},
      {"central_meridian", zone * 6.0 - 183.0},
      {"latitude_of_origin", 0.0},
      {"scale_factor", 0.9996},
  }};
  return GeoMakeProjectedCS(doc, name, *base, "Transverse_Mercator", parameters, "Meter", 1.0);
}

// The six numbers are in the order of a PDF matrix, with the translation last. With {2, 0, 0, 3,
// 10, 20} the point (1, 1) goes to (12, 23).
GeoPoint Apply(const std::array<double, 6>& m, GeoPoint p) {
  return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

// Gives the outline of the mapped area as a closed line, from the entry or else from the page's
// media box. The result has at least one point, which GeoConvertLGIEntry relies on when it reads
// the first one.
std::vector<GeoPoint> Neatline(PDPage page, CosDict entry) {
  std::vector<GeoPoint> points;
  const CosArray array = entry.FindArray("Neatline");
  // Fewer than two numbers give no point to close the line with: as if it were missing.
  if (array && array.size() >= 2) {
    // An odd number at the end is ignored: five numbers make two points.
    const int32_t n = array.size() / 2;
    for (int32_t i = 0; i < n; ++i) {
      points.push_back({StringNumber(array.Get(2 * i)), StringNumber(array.Get(2 * i + 1))});
    }
    // The line is closed only if its ends differ, by exact comparison, so a line that is already
    // closed gets no second copy of its first point.
    if (points.back().x != points.front().x || points.back().y != points.front().y) {
      points.push_back(points.front());
    }
    return points;
  }
  KSFixedRect box;
  PDPageGetMediaBox(page, &box);
  const double left = KSFixedToDouble(box.left);
  const double right = KSFixedToDouble(box.right);
  const double top = KSFixedToDouble(box.top);
  const double bottom = KSFixedToDouble(box.bottom);
  return {{left, bottom}, {left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

}  // namespace

// The codes are copied out of the table once, on the first call, and the static array keeps the
// returned span valid afterwards. The -1 of the custom row is among them.
std::span<const int32_t> GeoLGIDatumGeographicCodesForTesting() {
  static const auto codes = [] {
    std::array<int32_t, kDatums.size()> all{};
    for (std::size_t i = 0; i < kDatums.size(); ++i) all[i] = kDatums[i].geographic;
    return all;
  }();
  return codes;
}

// Callers take a geographic code of 0 as no datum and -1 as a custom one. The -1 comes from a
// Datum that is a dictionary, and also from the string "Custom", which has a row of its own.
GeoLGIDatumCodes GeoLGIDatumLookup(CosObj projection) {
  GeoLGIDatumCodes codes;
  const CosValue datum = CosDict(projection).Get("Datum");
  if (const auto text = datum.AsString()) {
    if (text->empty()) return codes;
    for (const LGIDatum& row : kDatums) {
      if (row.code == *text) return {row.geographic, row.transformation};
    }
  } else if (datum.IsDict()) {
    codes.geographic = -1;
  }
  return codes;
}

// Accepts the zone as a string or as an integer. A string is read up to its first character that
// is not part of the number, so "33N" gives 33, and one without digits gives 0, which both callers
// refuse.
int32_t GeoLGIZone(CosObj projection) {
  const CosValue zone = CosDict(projection).Get("Zone");
  if (const auto text = zone.AsString()) {
    const std::string copy(*text);
    return static_cast<int32_t>(std::strtol(copy.c_str(), nullptr, 10));
  }
  return zone.IsInteger() ? zone.AsInt().value_or(0) : 0;
}

// Counts the points that agree from the start and stops at the first that does not, so agreement
// further on is not seen. With a tolerance of 0.001 a y of 5000 agrees with 5004, as the relative
// difference is 0.0008, while x has to agree within 0.001 itself.
int32_t GeoCountMatchingPoints(std::span<const GeoPoint> a, std::span<const GeoPoint> b,
                               double tolerance) {
  int32_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // The comparisons are written negated so that a NaN, which fails every comparison, ends the
    // run and is not counted as agreement.
    if (!(std::fabs(a[i].x - b[i].x) <= tolerance) ||
        !(std::fabs((a[i].y - b[i].y) / a[i].y) <= tolerance)) {
      break;
    }
    ++count;
  }
  return count;
}

// A datum known by code is looked up with its transformation. A custom one is put together from
// the Datum and Ellipsoid dictionaries, both of which are required, with Greenwich as prime
// meridian and degrees as unit.
PDGeographicCS* GeoLGIDatumToGeographicCS(PDDoc doc, CosObj projection_obj) {
  const CosDict projection(projection_obj);
  const GeoLGIDatumCodes codes = GeoLGIDatumLookup(projection);
  if (codes.geographic > 0) {
    return GeoGeographicCSFromCodes(doc, static_cast<uint32_t>(codes.geographic),
                                    codes.transformation);
  }
  if (codes.geographic != -1) return nullptr;
  const CosDict datum = projection.FindDict("Datum");
  const CosDict ellipsoid = projection.FindDict("Ellipsoid");
  if (!datum || !ellipsoid) return nullptr;
  // The description of the datum serves as the name of the system as well as of the datum; a
  // missing description becomes an empty name.
  const std::string datum_name(datum.FindString("Description").value_or(""));
  const std::string spheroid(ellipsoid.FindString("Description").value_or(""));
  return PDGeoGeographicCSFromParams(
      doc, datum_name, datum_name, spheroid, StringNumber(ellipsoid.Get("SemiMajorAxis")),
      StringNumber(ellipsoid.Get("InvFlattening")), "Greenwich", 0.0, "Degree", 1.0);
}

// Null means that the dictionary gives no usable system. The same function serves an entry's
// Projection, where null ends the conversion, and its Display, where the conversion goes on
// without a display system.
PDGSCoordSys* GeoLGIProjectionToCS(PDDoc doc, CosObj projection_obj) {
  const CosDict projection(projection_obj);
  if (!projection) return nullptr;
  const LGIProjectionType* row = ProjectionType(projection);
  if (!row) return nullptr;
  switch (row->kind) {
    case LGIKind::kGeographic:
    case LGIKind::kGeodetic:
      return GeoLGIDatumToGeographicCS(doc, projection);
    case LGIKind::kProjected:
    case LGIKind::kMercator:
    case LGIKind::kOnSphere: {
      // Projections of the sphere kind take a fixed spherical base, and the entry's own Datum is
      // not consulted for them.
      const PDGeographicCS* base = row->kind == LGIKind::kOnSphere
                                       ? PDGeoGetGeographicCSFromEPSG(doc, kSphereGeographicCode)
                                       : GeoLGIDatumToGeographicCS(doc, projection);
      if (!base) return nullptr;
      return GeoMakeProjectedCS(doc, "PCS_Test", *base, row->projection,
                                Parameters(projection, row->parameters), "Meter", 1.0);
    }
    case LGIKind::kUTM:
      return UTMSystem(doc, projection);
    case LGIKind::kStatePlane: {
      const GeoLGIDatumCodes codes = GeoLGIDatumLookup(projection);
      // Only a missing or unknown datum is refused here; the zone number is checked for 0 alone,
      // as state plane zones do not follow the range of 1 to 60 that UTM has.
      if (codes.geographic == 0) return nullptr;
      const int32_t zone = GeoLGIZone(projection);
      if (zone == 0) return nullptr;
      return GeoStatePlaneProjectedCS(doc, zone, codes.geographic, codes.transformation);
    }
    default:
      return nullptr;
  }
}

void GeoConvertLGIDict(PDPageGeoControl& control, PDPage page, CosObj lgi) {
  const CosValue value(lgi);
  if (const CosArray array = value.AsArray()) {
    for (int32_t i = 0; i < array.size(); ++i) {
      const CosValue element = array.Get(i);
      // Array elements that are not dictionaries are skipped, and the remaining ones are still
      // converted.
      if (element.IsDict()) GeoConvertLGIEntry(control, page, element);
    }
  } else if (value.IsDict()) {
    GeoConvertLGIEntry(control, page, lgi);
  }
}

void GeoConvertLGIEntry(PDPageGeoControl& control, PDPage page, CosObj entry_obj) {
  const PDDoc doc = PDPageGetDoc(page);
  const CosDict entry(entry_obj);
  const PDGSCoordSys* pcs = GeoLGIProjectionToCS(doc, entry.Get("Projection"));
  if (!pcs) return;
  const CosValue display = entry.Get("Display");
  const PDGSCoordSys* dcs = display.IsNull() ? nullptr : GeoLGIProjectionToCS(doc, display);
  const std::string name(entry.FindString("Description").value_or(""));

  std::vector<GeoPoint> neatline = Neatline(page, entry);
  std::optional<std::array<double, 6>> ctm;
  if (const CosArray array = entry.FindArray("CTM")) {
    std::array<double, 6> m{};
    for (int32_t i = 0; i < 6; ++i) m[i] = StringNumber(array.Get(i));
    ctm = m;
  }
  const CosArray registration = entry.FindArray("Registration");
  int32_t count = registration ? registration.size() : 0;
  // The neatline may take the place of the registration points further down, so both vectors are
  // sized for the longer of the two. Four registered points and a closed rectangle of five make
  // room for five.
  const std::size_t size = std::max<std::size_t>(count, neatline.size());
  std::vector<GeoPoint> page_points(size);
  std::vector<GeoPoint> map_points(size);
  for (int32_t i = 0; i < count; ++i) {
    const CosArray pair = registration.Get(i).AsArray();
    if (!pair || pair.size() != 4) break;
    // A registration holds four numbers, the page point first and its map point after it.
    page_points[i] = {StringNumber(pair.Get(0)), StringNumber(pair.Get(1))};
    map_points[i] = {StringNumber(pair.Get(2)), StringNumber(pair.Get(3))};
  }
  // The CTM is checked against the registration. If at least the first two points agree, only the
  // agreeing run is kept: of five points with the fourth off, three remain. If fewer agree, the
  // CTM is believed, and its images replace the registered map points while the count stays.
  if (ctm) {
    if (count > 0) {
      std::vector<GeoPoint> mapped(count);
      for (int32_t i = 0; i < count; ++i) mapped[i] = Apply(*ctm, page_points[i]);
      const int32_t agree = GeoCountMatchingPoints(
          mapped, std::span(map_points.data(), static_cast<std::size_t>(count)), kTolerance);
      if (agree != count) {
        if (agree >= 2) {
          count = agree;
        } else {
          for (int32_t i = 0; i < count; ++i) map_points[i] = mapped[i];
        }
      }
    }
    // With a CTM at hand, fewer than three points are replaced by the corners of the neatline and
    // their images. The closing point is left out because it repeats the first, so a rectangle
    // gives four pairs. Without a CTM there is nothing to compute map points from, and the
    // registered ones stay as they are.
    if (count < 3) {
      count = static_cast<int32_t>(neatline.size()) - 1;
      for (int32_t i = 0; i < count; ++i) {
        page_points[i] = neatline[i];
        map_points[i] = Apply(*ctm, neatline[i]);
      }
    }
  }
  // This is a view of map_points, so the conversion below writes its results where the measure
  // later reads them. The input is copied first because source and target would otherwise be the
  // same memory. Points of a system that is not projected are left unconverted.
  const std::span<GeoPoint> map(map_points.data(), static_cast<std::size_t>(count));
  if (pcs->GetKind() == GeoCSKind::kProjected && pcs->GetGeographicCS()) {
    const std::vector<GeoPoint> projected(map.begin(), map.end());
    pcs->ConvertPoints(*pcs->GetGeographicCS(), projected, map);
  }

  double min_x = neatline[0].x, max_x = neatline[0].x;
  double min_y = neatline[0].y, max_y = neatline[0].y;
  for (const GeoPoint& p : neatline) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // The box is kept in page units, since the viewport needs it so after the points have been
  // scaled.
  const double width = max_x - min_x;
  const double height = max_y - min_y;
  // A neatline without area has no unit square to map onto.
  if (!(width > 0) || !(height > 0)) return;
  // Written in the order that Apply expects, this maps the box to the unit square. For a box from
  // 100 to 300 in x, a point at 150 becomes 150 / 200 - 100 / 200 = 0.25.
  const std::array<double, 6> to_unit = {1 / width,      0, 0, 1 / height, -min_x / width,
                                         -min_y / height};
  // Registered points outside the neatline's box land outside 0 to 1; they are not clipped.
  for (int32_t i = 0; i < count; ++i) page_points[i] = Apply(to_unit, page_points[i]);
  for (GeoPoint& p : neatline) p = Apply(to_unit, p);

  // The measure takes flat arrays of x and y in turn. The vectors have to outlive the call below,
  // because the parameters only point into them.
  std::vector<double> bounds, local, geographic;
  for (const GeoPoint& p : neatline) bounds.insert(bounds.end(), {p.x, p.y});
  for (int32_t i = 0; i < count; ++i) {
    local.insert(local.end(), {page_points[i].x, page_points[i].y});
    geographic.insert(geographic.end(), {map_points[i].x, map_points[i].y});
  }
  // The counts are of points, not of numbers, so each is half the length of its array. The bounds
  // include the closing point of the neatline.
  const GeoMeasureParams params{
      .size = sizeof(GeoMeasureParams),
      .gcs = pcs,
      .dcs = dcs,
      .linear_unit = 0,
      .area_unit = 2,
      .angular_unit = 0,
      .bounds_count = static_cast<uint32_t>(neatline.size()),
      .bounds = bounds.data(),
      .point_count = static_cast<uint32_t>(std::max(count, 0)),
      .geographic_points = geographic.data(),
      .local_points = local.data(),
  };
  const CosObj measure = PDGeoCreateMeasureDict(doc, params);
  GeoMakeViewport(control, page, {min_x, min_y, max_x, max_y}, name, measure);
}

}  // namespace zolf::geo
