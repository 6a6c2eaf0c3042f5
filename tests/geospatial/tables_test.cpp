/*
 * Checks the library's fixed code tables: UTM and State Plane codes, projection rows and the
 * geographic system of each datum. The first two tests compare single entries and table sizes with
 * literals and need nothing else. The last two pass the codes to the external projinfo tool, one
 * shell command per distinct code, and skip themselves where the tool is not installed.
 */
#include "geospatial/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "geospatial/lgi_dict.h"

namespace zolf::geo {
namespace {

// On WGS 84 the code is 32600 plus the zone in the north and 32700 plus the zone in the south; on
// WGS 72 the bases are 32200 and 32300. Zero means no code.
TEST(GeoTables, UtmAndStatePlaneCodes) {
  EXPECT_EQ(GeoUTMCode(33, false, kWgs84Code), 32733);
  EXPECT_EQ(GeoUTMCode(33, true, kWgs84Code), 32633);
  EXPECT_EQ(GeoUTMCode(10, true, kWgs72Code), 32210);
  EXPECT_EQ(GeoUTMCode(10, false, kWgs72Code), 32310);
  EXPECT_EQ(GeoUTMCode(33, false, kNad83Code), 0);
  // A zone beyond the sixty would name another system: 32661 is the polar stereographic north,
  // 32201 a zone on WGS 72.
  EXPECT_EQ(GeoUTMCode(60, false, kWgs84Code), 32760);
  EXPECT_EQ(GeoUTMCode(1, true, kWgs72Code), 32201);
  EXPECT_EQ(GeoUTMCode(61, true, kWgs84Code), 0);
  // Unchecked, 32600 - 399 would give 32201, a valid code on the wrong datum.
  EXPECT_EQ(GeoUTMCode(-399, true, kWgs84Code), 0);
  EXPECT_EQ(GeoUTMCode(-1, false, kWgs72Code), 0);

  EXPECT_EQ(GeoStatePlaneCode(101, kNad27Code), 26729);
  EXPECT_EQ(GeoStatePlaneCode(101, kNad83Code), 26929);
  EXPECT_EQ(GeoStatePlaneCode(5400, kNad83Code), 65161);
  EXPECT_EQ(GeoStatePlaneCode(1600, kNad27Code), 0);
  EXPECT_EQ(GeoStatePlaneCode(2102, kNad27Code), 0);
  EXPECT_EQ(GeoStatePlaneCode(2102, kNad83Code), 0);
  EXPECT_EQ(GeoStatePlaneCode(101, kWgs84Code), 0);
  EXPECT_EQ(GeoStatePlaneCode(9999, kNad83Code), 0);

  // Of the 278 slots 249 hold a code, so 29 are zero; the totals catch an entry that is lost or
  // added by mistake.
  std::size_t non_zero = 0;
  for (int code : GeoStatePlaneCodesForTesting()) non_zero += code != 0;
  EXPECT_EQ(GeoStatePlaneCodesForTesting().size(), 2u * 139);
  EXPECT_EQ(non_zero, 249u);
}

TEST(GeoTables, ProjectionRows) {
  // Valid rows run from 1 to 28, so 0 and 29 probe just outside both ends.
  EXPECT_EQ(GeoProjectionRow(0), nullptr);
  EXPECT_EQ(GeoProjectionRow(29), nullptr);
  ASSERT_NE(GeoProjectionRow(22), nullptr);
  EXPECT_EQ(GeoProjectionRow(22)->projection, "Polyconic");
  EXPECT_EQ(GeoProjectionRow(21)->projection, "Orthographic");
  // An unsupported projection still has a row, so a non-null answer alone does not mean that the
  // projection can be used.
  EXPECT_EQ(GeoProjectionRow(16)->projection, "Not supported");
  EXPECT_EQ(GeoProjectionRow(16)->parameters[0].key, 0u);
  const ProjectionRow& oblique = *GeoProjectionRow(4);
  EXPECT_EQ(oblique.projection, "Hotine_Oblique_Mercator_Azimuth_Center");
  ASSERT_EQ(oblique.parameters.size(), 6u);
  EXPECT_EQ(oblique.parameters[5].key, 3094u);
  EXPECT_EQ(oblique.parameters[5].name, "azimuth");
  const ProjectionRow& polar = *GeoProjectionRow(15);
  EXPECT_EQ(polar.parameters[4].key, 3095u);
  EXPECT_EQ(polar.parameters[4].name, "central_meridian");
  EXPECT_EQ(GeoProjectionRow(28)->parameters.size(), 4u);
}

// Every code of the table names a system that the referee knows, in the EPSG or the ESRI set.
TEST(GeoTables, StatePlaneCodesResolveInTheReferee) {
  if (std::system("command -v projinfo >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "projinfo (proj-bin) is not installed";
  }
  // The set drops repeated codes, so each one costs a single shell command.
  std::set<int> unique;
  for (int code : GeoStatePlaneCodesForTesting()) {
    if (code != 0) unique.insert(code);
  }
  for (int code : unique) {
    const std::string number = std::to_string(code);
    // The shell tries the ESRI set only when the EPSG lookup fails, and the exit status is 0 if
    // either one succeeds.
    const std::string command = "projinfo -o WKT1:ESRI -q EPSG:" + number +
                                " >/dev/null 2>&1 || projinfo -o WKT1:ESRI -q ESRI:" + number +
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << code;
  }
}

// So does every datum's geographic system, but the custom row's.
TEST(GeoTables, DatumSystemsResolveInTheReferee) {
  if (std::system("command -v projinfo >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "projinfo (proj-bin) is not installed";
  }
  const std::span<const int32_t> rows = GeoLGIDatumGeographicCodesForTesting();
  ASSERT_EQ(rows.size(), 231u);
  // Exactly one row may hold -1; the loop below skips it because it names no system to look up.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), -1), 1);
  const std::set<int32_t> unique(rows.begin(), rows.end());
  for (int32_t code : unique) {
    if (code == -1) continue;
    const std::string number = std::to_string(code);
    const std::string command = "projinfo -o WKT1:ESRI -q EPSG:" + number +
                                " >/dev/null 2>&1 || projinfo -o WKT1:ESRI -q ESRI:" + number +
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << code;
  }
}

}  // namespace
}  // namespace zolf::geo
