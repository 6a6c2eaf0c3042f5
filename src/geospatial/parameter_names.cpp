// The map from the lower-case names of projection parameters to their WKT names.
#include <algorithm>
#include <array>
#include <utility>

#include "geospatial/wkt_text.h"

namespace zolf::geo {
namespace {

// Sorted by key for the binary search.
constexpr std::array<std::pair<std::string_view, std::string_view>, 33> kParameterNames = {{
    {"azimuth", "Azimuth"},
    {"central_meridian", "Central_Meridian"},
    {"central_parallel", "Central_Parallel"},
    {"false_easting", "False_Easting"},
    {"false_northing", "False_Northing"},
    {"height", "Height"},
    {"latitude_of_1st_point", "Latitude_Of_1st_Point"},
    {"latitude_of_2nd_point", "Latitude_Of_2nd_Point"},
    {"latitude_of_center", "Latitude_Of_Center"},
    {"latitude_of_origin", "Latitude_Of_Origin"},
    {"longitude_of_1st_point", "Longitude_Of_1st_Point"},
    {"longitude_of_2nd_point", "Longitude_Of_2nd_Point"},
    {"longitude_of_center", "Longitude_Of_Center"},
    {"longitude_of_origin", "Longitude_Of_Origin"},
    {"option", "Option"},
    {"pseudo_standard_parallel_1", "Pseudo_Standard_Parallel_1"},
    {"scale_difference", "Scale_Difference"},
    {"scale_factor", "Scale_Factor"},
    {"standard_parallel_1", "Standard_Parallel_1"},
    {"standard_parallel_2", "Standard_Parallel_2"},
    {"vertical_shift", "Vertical_Shift"},
    {"x_axis_rotation", "X_Axis_Rotation"},
    {"x_axis_translation", "X_Axis_Translation"},
    {"x_coordinate_of_rotation_origin", "X_Coordinate_of_Rotation_Origin"},
    {"x_scale", "X_Scale"},
    {"xy_plane_rotation", "XY_Plane_Rotation"},
    {"y_axis_rotation", "Y_Axis_Rotation"},
    {"y_axis_translation", "Y_Axis_Translation"},
    {"y_coordinate_of_rotation_origin", "Y_Coordinate_of_Rotation_Origin"},
    {"y_scale", "Y_Scale"},
    {"z_axis_rotation", "Z_Axis_Rotation"},
    {"z_axis_translation", "Z_Axis_Translation"},
    {"z_coordinate_of_rotation_origin", "Z_Coordinate_of_Rotation_Origin"},
}};

// Pairs compare by key first. In ASCII '_' comes before the small letters, so x_scale stands
// before xy_plane_rotation; a row put in the wrong place stops the build instead of making the
// search miss names.
static_assert(std::is_sorted(kParameterNames.begin(), kParameterNames.end()));

}  // namespace

// The match is exact and case-sensitive. The WKT names are stored, not derived, as their capitals
// follow no single rule: latitude_of_origin gives Latitude_Of_Origin, but
// x_coordinate_of_rotation_origin keeps a small "of". The result views a string literal, so it
// stays valid for the whole run.
std::optional<std::string_view> GeoWKTParameterName(std::string_view key) {
  const auto* found = std::lower_bound(
      kParameterNames.begin(), kParameterNames.end(), key,
      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  // lower_bound gives the first key not less than the wanted one, so a miss has to be ruled out:
  // "latitude" lands on latitude_of_1st_point, and "zone" lands on the end, which must be tested
  // before the entry is read.
  if (found == kParameterNames.end() || found->first != key) return std::nullopt;
  return found->second;
}

}  // namespace zolf::geo
