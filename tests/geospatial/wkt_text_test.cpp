/*
 * Checks the code that writes, cuts and extends WKT texts and the transformation texts built on
 * them. Most tests compare exact strings, so spacing, letter case and digit count are all part of
 * the contract. One test has the projinfo tool parse the written systems, and the last one runs
 * the library against TestEngine, whose WGS 84 text is also the expected value in many other
 * checks. An empty string, an empty optional or a null handle is how these functions report
 * failure.
 */
#include "geospatial/wkt_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include "geospatial/engine.h"
#include "geospatial/test_engine.h"

namespace zolf::geo {
namespace {

// Initialised before main from a function that uses only literals, so the order in which source
// files are initialised does not matter.
const std::string kWgs84 = test::TestGeogcsText(4326);

TEST(GeoWkt, NumberFormat) {
  // Whole numbers keep a trailing .0, and 15 significant digits survive: 123456789012345678 ends
  // in 346000. At the default width 1e-40 and 1e54 are the last powers of ten that fit; one step
  // further, like NaN, gives an empty text.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {6378137, "6378137.0"},
      {298.257223563, "298.257223563"},
      {0.5, "0.5"},
      {0.00001, "0.00001"},
      {0, "0.0"},
      {-90, "-90.0"},
      {std::numbers::pi / 180, "0.0174532925199433"},
      {123456789012345678.0, "123456789012346000.0"},
      {1e60, ""},
      {1e-41, ""},
      {1e-40, "0.0000000000000000000000000000000000000001"},
      {1e54, "1000000000000000000000000000000000000000000000000000000.0"},
      {1e55, ""},
      {std::nan(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GeoFormatNumber(c.value), c.text) << c.value;
  // The window follows the width: position 17 needs more than 21.
  EXPECT_EQ(GeoFormatNumber(1e16, 21), "");
  EXPECT_EQ(GeoFormatNumber(1e16, 22), "10000000000000000.0");
}

TEST(GeoWkt, SplitCutsTheElementAndItsComma) {
  const std::string text =
      "GEOGCS[\"A\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0],TOWGS84[1,2,3]],UNIT[\"Degree\",1.0]]";
  bool found = false;
  // The comma before the element goes with it; otherwise the rest would hold a dangling comma
  // before the datum's closing bracket.
  auto split = GeoWKTSplitElement("TOWGS84", text, &found);
  ASSERT_TRUE(split);
  EXPECT_TRUE(found);
  EXPECT_EQ(split->element, "TOWGS84[1,2,3]");
  EXPECT_EQ(split->rest, "GEOGCS[\"A\",DATUM[\"D\",SPHEROID[\"S\",1.0,2.0]],UNIT[\"Degree\",1.0]]");

  // The nested system has brackets of its own, so the cut must follow their depth and not stop at
  // the first closing one.
  split = GeoWKTSplitElement("GEOGCS", "PROJCS[\"P\"," + kWgs84 + ",UNIT[\"Meter\",1.0]]");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->element, kWgs84);
  EXPECT_EQ(split->rest, "PROJCS[\"P\",UNIT[\"Meter\",1.0]]");

  // Absent: the whole text is the rest. Unclosed: the element runs to the end.
  split = GeoWKTSplitElement("TOWGS84", kWgs84, &found);
  ASSERT_TRUE(split);
  EXPECT_FALSE(found);
  EXPECT_EQ(split->rest, kWgs84);
  EXPECT_EQ(split->element, "");
  split = GeoWKTSplitElement("UNIT", "A,UNIT[\"x\",[1]", &found);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->element, "UNIT[\"x\",[1]");
  EXPECT_EQ(split->rest, "A");

  // A text of 1023 bytes is the longest accepted, and 1024 is refused even though there is no
  // element to cut.
  EXPECT_FALSE(GeoWKTSplitElement("UNIT", std::string(1023, 'x')) == std::nullopt);
  EXPECT_EQ(GeoWKTSplitElement("UNIT", std::string(1024, 'x')), std::nullopt);
}

TEST(GeoWkt, InsertGoesLastIntoTheDatum) {
  EXPECT_EQ(GeoWKTInsertIntoDatum(kWgs84, "TOWGS84[1,2,3]").value_or(""),
            "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
            "298.257223563],TOWGS84[1,2,3]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
            "0.0174532925199433]]");
  // Without a DATUM, or with one that never closes, there is no place to insert, and the answer is
  // an empty optional.
  EXPECT_EQ(GeoWKTInsertIntoDatum("GEOGCS[\"A\",UNIT[\"x\",1]]", "TOWGS84[1]"), std::nullopt);
  EXPECT_EQ(GeoWKTInsertIntoDatum("GEOGCS[\"A\",DATUM[\"D\",SPHEROID[", "TOWGS84[1]"),
            std::nullopt);
  // Exactly at the bound it fits; one more byte and the text stays as it is.
  const std::string element(1024 - kWgs84.size() - 2, 'x');
  // The added comma counts as well: the text, one comma and 1024 - size - 2 bytes make 1023, the
  // same bound as for splitting.
  EXPECT_TRUE(GeoWKTInsertIntoDatum(kWgs84, element));
  EXPECT_EQ(GeoWKTInsertIntoDatum(kWgs84, element + "x"), std::nullopt);
}

// The lookup is exact and case-sensitive. Scale_Factor with the value 2 is dropped although its
// spelling equals the output name, scale_factor is written as Scale_Factor, and bogus disappears
// without an error.
TEST(GeoWkt, ProjcsKeepsOnlyMappedParameters) {
  const PDGSParameter parameters[] = {
      {"central_meridian", 15}, {"Scale_Factor", 2}, {"scale_factor", 0.9996}, {"bogus", 1}};
  EXPECT_EQ(GeoWriteProjCSWKT("UTM", kWgs84, "Transverse_Mercator", parameters, "Meter", 1),
            "PROJCS[\"UTM\"," + kWgs84 +
                ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"Central_Meridian\",15.0],"
                "PARAMETER[\"Scale_Factor\",0.9996],UNIT[\"Meter\",1.0]]");
  EXPECT_EQ(GeoWriteProjCSWKT(std::string(1000, 'n'), kWgs84, "X", {}, "Meter", 1), "");
  EXPECT_EQ(GeoWKTParameterName("z_coordinate_of_rotation_origin").value_or(""),
            "Z_Coordinate_of_Rotation_Origin");
  // A trailing space is enough to miss the mapping.
  EXPECT_EQ(GeoWKTParameterName("azimuth ").value_or(""), "");
}

TEST(GeoWkt, GeogcsText) {
  // The unit factor is given in degrees: 1 is written as pi/180, or 0.0174532925199433.
  EXPECT_EQ(GeoWriteGeogCSWKT("GCS_WGS_1984", "D_WGS_1984", "WGS_1984", 6378137, 298.257223563,
                              "Greenwich", 0, "Degree", 1),
            kWgs84);
  EXPECT_EQ(GeoWriteGeogCSWKT(std::string(1024, 'n'), "D", "S", 1, 1, "G", 0, "Degree", 1), "");
}

// Reads until the command closes its output. If the pipe cannot be opened the result is empty, so
// the searches of the caller fail.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// The texts that the writers make read back in the referee with their axis, flattening,
// projection and parameters.
TEST(GeoWkt, WrittenSystemsReadBackInTheReferee) {
  if (std::system("command -v projinfo >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "projinfo (proj-bin) is not installed";
  }
  const std::string clarke = GeoWriteGeogCSWKT("GCS_NAD27", "D_North_American_1927", "Clarke_1866",
                                               6378206.4, 294.9786982, "Greenwich", 0, "Degree", 1);
  // A sphere is written with an inverse flattening of 0, and the tool then reports a radius in
  // place of a semi-major axis. A factor of 0.9 degrees makes the unit a grad.
  const std::string grads = GeoWriteGeogCSWKT("GCS_Grads", "D_Sphere", "Sphere", 6371000, 0,
                                              "Paris", 2.33722917, "Grad", 0.9);
  const PDGSParameter utm[] = {{"central_meridian", 15},
                               {"latitude_of_origin", 0},
                               {"scale_factor", 0.9996},
                               {"false_easting", 500000},
                               {"false_northing", 0}};
  const PDGSParameter lambert[] = {{"standard_parallel_1", 33}, {"standard_parallel_2", 45},
                                   {"central_meridian", -96},   {"latitude_of_origin", 39},
                                   {"false_easting", 0},        {"false_northing", 0}};
  const struct {
    std::string wkt;
    std::vector<std::string> wanted;
  } cases[] = {
      {kWgs84, {"\"semi_major_axis\": 6378137", "\"inverse_flattening\": 298.257223563"}},
      {clarke, {"\"semi_major_axis\": 6378206.4", "\"inverse_flattening\": 294.9786982"}},
      {grads, {"\"radius\": 6371000", "\"name\": \"Paris\"", "\"name\": \"Grad\""}},
      {GeoWriteProjCSWKT("UTM_33N", kWgs84, "Transverse_Mercator", utm, "Meter", 1),
       {"Transverse Mercator", "\"Longitude of natural origin\"", "\"value\": 15",
        "\"value\": 0.9996", "\"value\": 500000"}},
      {GeoWriteProjCSWKT("LCC", clarke, "Lambert_Conformal_Conic", lambert, "Foot_US",
                         0.3048006096012192),
       {"Lambert Conic Conformal (2SP)", "\"value\": 33", "\"value\": 45", "\"value\": -96",
        "\"value\": 39", "0.304800609601219"}},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.wkt.empty());
    const std::string path = ::testing::TempDir() + "geo_wkt.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // projinfo opens it.
    std::ofstream(path) << c.wkt;
    // Error output is merged in, so a parse failure shows up in the assertion message.
    const std::string json = RunCommand("projinfo -o PROJJSON -q @" + path + " 2>&1");
    for (const std::string& wanted : c.wanted) {
      // This is a substring search, so a shorter number also matches a longer one that begins with
      // the same digits.
      EXPECT_NE(json.find(wanted), std::string::npos) << wanted << " in\n" << c.wkt << "\n" << json;
    }
  }
}

TEST(GeoWkt, CustomTransformationText) {
  // Translations are cut toward zero, not rounded: 1.9 becomes 1 and -2.9 becomes -2. With all
  // other values zero the three-parameter method is chosen.
  DatumShift shift{1.9, -2.9, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(GeoCustomGeogTranText("G1", "G2", shift),
            "GEOGTRAN[\"Custom_to_WGS84\",G1,G2,METHOD[\"Geocentric_Translation\"],"
            "PARAMETER[X_Axis_Translation,1],PARAMETER[Y_Axis_Translation,-2],"
            "PARAMETER[Z_Axis_Translation,3]]");
  // A non-zero scale alone switches to the seven-parameter method. The scale is written with five
  // decimals, while the translations stay whole.
  shift[6] = 0.25;
  EXPECT_NE(GeoCustomGeogTranText("G1", "G2", shift)
                .find("METHOD[\"Coordinate_Frame\"],PARAMETER[X_Axis_Translation,1]"),
            std::string::npos);
  EXPECT_NE(GeoCustomGeogTranText("G1", "G2", shift).find(",PARAMETER[Scale_Difference,0.25000]]"),
            std::string::npos);
  // A non-zero value in the last slot selects the method with a rotation origin, even though the
  // scale is still set.
  shift[9] = 1;
  EXPECT_NE(GeoCustomGeogTranText("G1", "G2", shift).find("Molodensky_Badekas\"]"),
            std::string::npos);
  EXPECT_NE(GeoCustomGeogTranText("G1", "G2", shift)
                .find(",PARAMETER[Z_Coordinate_of_Rotation_Origin,1.00000]]"),
            std::string::npos);
}

// Relies on no engine being installed, which holds between tests because the TestEngine destructor
// removes its own.
TEST(GeoWkt, EngineTextsAreEmptyWithoutTheEngine) {
  EXPECT_EQ(GeoTOWGS84FromGeogTran(1173), "");
  EXPECT_EQ(GeoWKTForGeogCode(4326), "");
  EXPECT_EQ(GeoWKTForProjCode(32633), "");
  EXPECT_EQ(GeoMakeCustomGeogTran(kWgs84, {}), nullptr);
}

TEST(GeoWkt, EngineTexts) {
  test::TestEngine engine;
  // The engine supplies -8.9, 160.2 and 176.7, which are cut toward zero. It also supplies
  // rotations and a scale for this code, but a pure translation leaves them out.
  EXPECT_EQ(GeoTOWGS84FromGeogTran(1173), "TOWGS84[-8,160,176]");
  EXPECT_EQ(GeoTOWGS84FromGeogTran(1612), "TOWGS84[-8,160,176,1,-2,3,4]");
  // The same values as for 1612, but a position vector has its rotations negated: 1.9, -2.5 and 3
  // become -1, 2 and -3. The scale keeps its sign.
  EXPECT_EQ(GeoTOWGS84FromGeogTran(1613), "TOWGS84[-8,160,176,-1,2,-3,4]");
  // A method that TOWGS84 cannot express and a code that the engine does not know both give an
  // empty text.
  EXPECT_EQ(GeoTOWGS84FromGeogTran(9999), "");
  EXPECT_EQ(GeoTOWGS84FromGeogTran(1), "");
  EXPECT_EQ(GeoWKTForGeogCode(4326), kWgs84);
  EXPECT_EQ(GeoWKTForGeogCode(1), "");
  EXPECT_EQ(GeoWKTForProjCode(32633).rfind("PROJCS[\"WGS_1984_UTM_32633\",GEOGCS[", 0), 0u);
  // Temporary objects go; the WGS 84 system of the record stays.
  EXPECT_EQ(test::TestEngine::LiveObjects(), 1);

  PeObject custom = GeoMakeCustomGeogTran(kWgs84, {1, 2, 3});
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(GeoEngine()->Owns(custom));
  // The test engine accepts any text that begins with GEOGTRAN[, whatever its length, so this null
  // is the library's own refusal.
  EXPECT_EQ(GeoMakeCustomGeogTran(std::string(1000, 'g'), {1, 2, 3}), nullptr);
}

}  // namespace
}  // namespace zolf::geo
