// The projections of the GeoTIFF coordinate-transformation codes, and which projection-parameter
// keys (GeoTIFF 6.2.3) fill which of their parameters.
#include <array>

#include "geospatial/tables.h"

namespace zolf::geo {
namespace {

using Keys = ProjectionParameterKey;

// Shared by codes 1, 2, 9 and 22. A key that is not in a row's list is dropped by
// PDGeoGetProjectedCSFromParams, so a list also decides which values of the caller count.
constexpr Keys kTransverse[] = {{3080, "central_meridian"},
                                {3081, "latitude_of_origin"},
                                {3082, "false_easting"},
                                {3083, "false_northing"},
                                {3092, "scale_factor"}};
// The keys 3080 and 3081 name the centre here, not the central meridian and origin, and the scale
// comes from 3093; a value under 3092 is dropped for codes 3 to 5.
constexpr Keys kOblique[] = {{3080, "longitude_of_center"}, {3081, "latitude_of_center"},
                             {3082, "false_easting"},       {3083, "false_northing"},
                             {3093, "scale_factor"},        {3094, "azimuth"}};
// The one entry keeps the array from being empty, which C++ does not allow. Its key 0 never
// matches, because PDGeoGetProjectedCSFromParams skips zero keys before it compares.
constexpr Keys kNone[] = {{0, "unknown"}};
// Differs from kTransverse in one entry: 3081 fills the standard parallel, not the latitude of
// origin.
constexpr Keys kMercator[] = {{3080, "central_meridian"},
                              {3081, "standard_parallel_1"},
                              {3082, "false_easting"},
                              {3083, "false_northing"},
                              {3092, "scale_factor"}};
// The origin is taken from 3084 and 3085, so values under 3080 and 3081 have no effect for code 8.
// Code 9 has the same projection name but takes kTransverse, with a scale factor in place of the
// two parallels.
constexpr Keys kLambert2SP[] = {{3078, "standard_parallel_1"}, {3079, "standard_parallel_2"},
                                {3082, "false_easting"},       {3083, "false_northing"},
                                {3084, "central_meridian"},    {3085, "latitude_of_origin"}};
constexpr Keys kAzimuthal[] = {{3082, "false_easting"},
                               {3083, "false_northing"},
                               {3088, "central_meridian"},
                               {3089, "latitude_of_origin"}};
// The same six parameter names as kLambert2SP, but the origin is read from 3080 and 3081; the two
// lists cannot stand in for each other.
constexpr Keys kConic[] = {{3078, "standard_parallel_1"}, {3079, "standard_parallel_2"},
                           {3080, "central_meridian"},    {3081, "latitude_of_origin"},
                           {3082, "false_easting"},       {3083, "false_northing"}};
constexpr Keys kStereographic[] = {{3082, "false_easting"},
                                   {3083, "false_northing"},
                                   {3088, "central_meridian"},
                                   {3089, "latitude_of_origin"},
                                   {3092, "scale_factor"}};
// Codes 14 and 15 share the name Stereographic and differ by their lists: here the meridian comes
// from 3095 and the latitude from 3081, where kStereographic reads 3088 and 3089.
constexpr Keys kPolarStereographic[] = {{3081, "latitude_of_origin"},
                                        {3082, "false_easting"},
                                        {3083, "false_northing"},
                                        {3092, "scale_factor"},
                                        {3095, "central_meridian"}};
// Here 3089 fills the standard parallel, while in kAzimuthal the same key fills the latitude of
// origin.
constexpr Keys kEquirectangular[] = {{3082, "false_easting"},
                                     {3083, "false_northing"},
                                     {3088, "central_meridian"},
                                     {3089, "standard_parallel_1"}};
// The same keys as kAzimuthal under other parameter names, for the projections whose centre is
// named as such.
constexpr Keys kCentred[] = {{3082, "false_easting"},
                             {3083, "false_northing"},
                             {3088, "longitude_of_center"},
                             {3089, "latitude_of_center"}};
// Has no latitude parameter, so a value under 3089 is dropped for codes 20 and 23 to 25.
constexpr Keys kWorld[] = {
    {3082, "false_easting"}, {3083, "false_northing"}, {3088, "central_meridian"}};
constexpr Keys kNewZealand[] = {{3080, "longitude_of_origin"},
                                {3081, "latitude_of_origin"},
                                {3082, "false_easting"},
                                {3083, "false_northing"}};
// Takes one standard parallel; a second one under 3079 is dropped.
constexpr Keys kEqualArea[] = {{3078, "standard_parallel_1"},
                               {3080, "central_meridian"},
                               {3082, "false_easting"},
                               {3083, "false_northing"}};

// Indexed by code - 1.
constexpr std::array<ProjectionRow, 28> kRows = {{
    {"Transverse_Mercator", kTransverse},                          // 1
    {"Transverse_Mercator", kTransverse},                          // 2
    {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", kOblique},  // 3
    {"Hotine_Oblique_Mercator_Azimuth_Center", kOblique},          // 4
    {"Hotine_Oblique_Mercator_Azimuth_Center", kOblique},          // 5
    {"Unknown", kNone},                                            // 6
    {"Mercator", kMercator},                                       // 7
    {"Lambert_Conformal_Conic", kLambert2SP},                      // 8
    {"Lambert_Conformal_Conic", kTransverse},                      // 9
    {"Lambert_Azimuthal_Equal_Area", kAzimuthal},                  // 10
    {"Albers", kConic},                                            // 11
    {"Azimuthal_Equidistant", kAzimuthal},                         // 12
    {"Equidistant_Conic", kConic},                                 // 13
    {"Stereographic", kStereographic},                             // 14
    {"Stereographic", kPolarStereographic},                        // 15
    {"Not supported", kNone},                                      // 16
    {"Equidistant_Cylindrical", kEquirectangular},                 // 17
    {"Cassini", kMercator},                                        // 18
    {"Gnomonic", kCentred},                                        // 19
    {"Miller_Cylindrical", kWorld},                                // 20
    {"Orthographic", kCentred},                                    // 21
    {"Polyconic", kTransverse},                                    // 22
    {"Robinson", kWorld},                                          // 23
    {"Sinusoidal", kWorld},                                        // 24
    {"Van_der_Grinten_I", kWorld},                                 // 25
    {"New_Zealand_Map_Grid", kNewZealand},                         // 26
    {"Unknown", kNone},                                            // 27
    {"Cylindrical_Equal_Area", kEqualArea},                        // 28
}};

}  // namespace

// The place of a row is its meaning: code 8 reads index 7, the Lambert row with two parallels, so
// a row put in or taken out shifts each code after it. The pointer is into the static table and is
// never freed. Codes such as 0 and 29 give null.
const ProjectionRow* GeoProjectionRow(int code) {
  if (code < kFirstTransformationCode || code > kLastTransformationCode) return nullptr;
  return &kRows[static_cast<std::size_t>(code - kFirstTransformationCode)];
}

int GeoUTMCode(int zone, bool north, int datum_code) {
  // Beyond the sixty zones the sum names another system (the polar stereographic ones, or a zone
  // on the other datum).
  if (zone < 1 || zone > 60) return 0;
  // Zone 33 gives 32633 in the north and 32733 in the south; on the other datum below it gives
  // 32233 and 32333. A third datum ends in 0, which GeoUTMProjectedCS turns into null.
  if (datum_code == kWgs84Code) return zone + (north ? 32600 : 32700);
  if (datum_code == kWgs72Code) return zone + (north ? 32200 : 32300);
  return 0;
}

}  // namespace zolf::geo
