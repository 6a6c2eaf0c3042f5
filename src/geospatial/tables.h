// Tables of the coordinate-system registry: UTM and state-plane zones, and the projections of
// the GeoTIFF coordinate-transformation codes with their parameter keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zolf::geo {

inline constexpr int kWgs84Code = 4326;
inline constexpr int kWgs72Code = 4322;
inline constexpr int kNad27Code = 4267;
inline constexpr int kNad83Code = 4269;

// The EPSG code of a UTM zone (1 to 60) on WGS 84 or WGS 72; 0 for another zone or datum.
int GeoUTMCode(int zone, bool north, int datum_code);

// The EPSG code of a state-plane zone on NAD27 or NAD83; 0 for another datum, a zone missing from
// the table or one without a system on that datum.
int GeoStatePlaneCode(int zone, int datum_code);
// Both columns of every row, for tests that check each code with a referee.
std::span<const int> GeoStatePlaneCodesForTesting();

struct ProjectionParameterKey {
  uint32_t key;  // a GeoTIFF projection-parameter key; 0 matches nothing
  std::string_view name;
};

struct ProjectionRow {
  std::string_view projection;
  std::span<const ProjectionParameterKey> parameters;
};

inline constexpr int kFirstTransformationCode = 1;
inline constexpr int kLastTransformationCode = 28;

// The row of a coordinate-transformation code from 1 to 28; null outside.
const ProjectionRow* GeoProjectionRow(int code);

}  // namespace zolf::geo
