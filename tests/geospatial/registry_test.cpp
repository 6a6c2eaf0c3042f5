/*
 * Checks the shared registry of coordinate systems, from lookup by code, text, dictionary or
 * parameters to conversion between systems. A system belongs to the whole process and is found by
 * its WKT text, while each document keeps its own maps to it and its own dictionary for it.
 * Lookups need the engine, here a TestEngine with simple arithmetic, and return null without one.
 * The last test shuts the library down, which frees all systems, so pointers to them do not
 * outlive it.
 */
#include "geospatial/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "document/document.h"
#include "geospatial/doc_control.h"
#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "support/library.h"

namespace zolf::geo {
namespace {

// Built before any test runs, hence without a TestEngine. These texts are the registry's keys, so
// tests compare them exactly.
const std::string kWgs84 = test::TestGeogcsText(4326);
const std::string kNad27 = test::TestGeogcsText(4267);

// A document of its own for the scope.
struct Doc {
  PDDoc doc = PDDocCreate();
  // Not to be copied, since each copy would release the same document again.
  ~Doc() { PDDocRelease(doc); }
  // Lets a Doc be passed wherever a PDDoc is wanted.
  operator PDDoc() const { return doc; }
  CosDoc cos() const { return Checked(doc).cos; }
};

// A null type or text, or a code of 0, leaves that entry out, which is how the tests build
// incomplete dictionaries.
CosDict SystemDict(CosDoc cos, const char* type, const char* wkt, int epsg) {
  const CosDict dict = CosDict::New(cos);
  if (type) dict.PutName("Type", CosName::FromText(cos, type));
  if (wkt) dict.PutString("WKT", wkt);
  if (epsg) dict.PutInt("EPSG", epsg);
  return dict;
}

TEST(GeoRegistry, WithoutTheEngineEveryLookupIsEmpty) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([] {
      // Each thread starts the library for itself before its first call, and the document made
      // after it is released before the library goes.
      zolf::test::StartedLibrary library;
      Doc doc;
      EXPECT_EQ(PDGeoGetGeographicCSFromEPSG(doc, 4326), nullptr);
      EXPECT_EQ(PDGeoGetProjectedCSFromEPSG(doc, 32633), nullptr);
      EXPECT_EQ(PDGeoGetGeographicCSFromWKT(doc, kWgs84.c_str()), nullptr);
      EXPECT_EQ(GeoUTMProjectedCS(doc, 33, false, 4326, 0), nullptr);
      EXPECT_EQ(GeoStatePlaneProjectedCS(doc, 101, 4267, 0), nullptr);
      EXPECT_EQ(GeoDefaultGeographicCS(doc), nullptr);
      EXPECT_EQ(PDGeoGeographicCSFromParams(doc, "G", "D", "S", 6378137, 298, "Greenwich", 0,
                                            "Degree", 1),
                nullptr);
      const CosDict dict = SystemDict(doc.cos(), "GEOGCS", kWgs84.c_str(), 4326);
      EXPECT_EQ(GeoGeographicCSFromDict(doc, dict), nullptr);
      // The datum query returns a struct, so its empty answer is blank names and zeros instead of
      // null.
      const GeoDatumInfo info = PDGeoGetDatumInfo(6326);
      EXPECT_EQ(info.datum_name, "");
      EXPECT_EQ(info.axis, 0);
      // Nothing was made for the document either.
      EXPECT_EQ(Checked(doc).slots.Find<PDDocGeoControl>(), nullptr);
    });
  }
  for (auto& thread : threads) thread.join();
}

TEST(GeoRegistry, DocumentsShareSystemsAndTheCodeIsNoKey) {
  test::TestEngine engine;
  Doc first, second;
  PDGeographicCS* a = GeoFindOrMakeGeographicCS(first, 4326, kWgs84, {});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->epsg(), 4326u);
  EXPECT_FALSE(a->DiffersFromWGS84());
  EXPECT_EQ(a->unit_name(), "Degree");
  EXPECT_NEAR(a->unit_size(), 1.0, 1e-12);
  // The second document gets the very system made for the first, found by text, and notes it in
  // its own map.
  EXPECT_EQ(PDGeoGetGeographicCSFromWKT(second, kWgs84.c_str()), a);
  EXPECT_EQ(PDDocGetGeoControl(second).geographic_by_text.at(kWgs84), a);
  // Another code for the same text finds the system made first.
  EXPECT_EQ(GeoFindOrMakeGeographicCS(nullptr, 4267, kWgs84, {}), a);
  // The later request with 4267 did not change the code of the existing system.
  EXPECT_EQ(a->epsg(), 4326u);
  // Asked by code alone, 4267 leads to its own text and so to a different system.
  PDGeographicCS* nad27 = PDGeoGetGeographicCSFromEPSG(first, 4267);
  ASSERT_NE(nad27, nullptr);
  EXPECT_NE(nad27, a);
  EXPECT_TRUE(nad27->DiffersFromWGS84());
  EXPECT_EQ(GeoDefaultGeographicCS(second), a);
}

TEST(GeoRegistry, TowgsElementGivesTheDatumShift) {
  test::TestEngine engine;
  // value() throws if the insertion failed, which ends the test here.
  const std::string shifted = GeoWKTInsertIntoDatum(kNad27, "TOWGS84[1,2,3]").value();
  PDGeographicCS* system = PDGeoGetGeographicCSFromWKT(nullptr, shifted.c_str());
  ASSERT_NE(system, nullptr);
  // Three numbers fill the first three of the ten places and the rest stay zero.
  EXPECT_EQ(system->datum_shift(), (DatumShift{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_NE(system->transformation(), nullptr);
  // The test engine's transformation adds the X translation.
  const GeoPoint in[] = {{10, 20}};
  GeoPoint out[1];
  // The X translation is 1, so 10 becomes 11. The way back reads and writes the same array, which
  // the conversion must allow.
  system->ToWGS84(in, out);
  EXPECT_DOUBLE_EQ(out[0].x, 11);
  system->FromWGS84(out, out);
  EXPECT_DOUBLE_EQ(out[0].x, 10);
  // A transformation code puts its TOWGS84 into the key text.
  PDGeographicCS* coded = GeoGeographicCSFromCodes(nullptr, 4267, 1173);
  ASSERT_NE(coded, nullptr);
  // The two closing brackets show the place: one ends TOWGS84, the next ends the datum, so the
  // element is the datum's last.
  EXPECT_NE(coded->wkt().find(",TOWGS84[-8,160,176]]"), std::string::npos);
  EXPECT_EQ(coded->datum_shift()[0], -8);
}

TEST(GeoRegistry, ZonesAndCodes) {
  test::TestEngine engine;
  PDProjectedCS* utm = GeoUTMProjectedCS(nullptr, 33, false, 4326, 0);
  ASSERT_NE(utm, nullptr);
  // false asks for the southern half: 32700 + 33. The northern zone would be 32633.
  EXPECT_EQ(utm->epsg(), 32733u);
  // The base system is the shared one from the registry, not a copy.
  EXPECT_EQ(utm->GetGeographicCS(), PDGeoGetGeographicCSFromEPSG(nullptr, 4326));
  EXPECT_EQ(utm->unit_name(), "Meter");
  EXPECT_EQ(GeoUTMProjectedCS(nullptr, 33, false, 4269, 0), nullptr);
  EXPECT_EQ(GeoStatePlaneProjectedCS(nullptr, 2102, 4267, 0), nullptr);
  EXPECT_EQ(GeoStatePlaneProjectedCS(nullptr, 2102, 4269, 0), nullptr);
  // The test engine knows no state-plane system: the code is asked for and refused.
  EXPECT_EQ(GeoStatePlaneProjectedCS(nullptr, 101, 4267, 0), nullptr);
}

TEST(GeoRegistry, DictionariesByWktThenEpsg) {
  test::TestEngine engine;
  Doc doc;
  const CosDoc cos = doc.cos();
  PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(nullptr, 4326);
  const CosDict by_code = SystemDict(cos, "GEOGCS", nullptr, 4326);
  EXPECT_EQ(GeoGeographicCSFromDict(doc, by_code), wgs84);
  // The result is also kept under the dictionary, in the document's own map.
  EXPECT_EQ(PDDocGetGeoControl(doc).geographic_by_dict.size(), 1u);
  EXPECT_EQ(GeoGeographicCSFromDict(doc, by_code), wgs84);
  // Text and code disagree here, and the text wins: the answer is the system of 4267.
  EXPECT_EQ(GeoGeographicCSFromDict(doc, SystemDict(cos, "GEOGCS", kNad27.c_str(), 4326)),
            PDGeoGetGeographicCSFromEPSG(nullptr, 4267));
  // A proper Type with neither text nor code gives null.
  EXPECT_EQ(GeoGeographicCSFromDict(doc, SystemDict(cos, "GEOGCS", nullptr, 0)), nullptr);
  // The Type must suit the lookup: a PROJCS is refused as a geographic system although its code is
  // a geographic one.
  EXPECT_EQ(GeoGeographicCSFromDict(doc, SystemDict(cos, "PROJCS", nullptr, 4326)), nullptr);
  EXPECT_EQ(GeoProjectedCSFromDict(doc, SystemDict(cos, "PROJCS", nullptr, 32633))->epsg(), 32633u);

  const CosDict measure = CosDict::New(cos);
  measure.Put("GCS", SystemDict(cos, "PROJCS", nullptr, 32610));
  // The general lookup chooses the kind of system by the dictionary's Type. A key the measure
  // lacks gives null.
  EXPECT_EQ(GeoCSFromMeasureKey(doc, measure, "GCS")->GetKind(), GeoCSKind::kProjected);
  EXPECT_EQ(GeoCSFromMeasureKey(doc, measure, "DCS"), nullptr);
  const CosDict object = CosDict::New(cos);
  object.Put("Measure", CosDict::New(cos));
  // The measure's system has an unknown Type. GeoCSOfObject then falls back to the default, WGS
  // 84, where the lookups above return null.
  object.FindDict("Measure").Put("GCS", SystemDict(cos, "OTHER", nullptr, 0));
  EXPECT_EQ(GeoCSOfObject(doc, object), wgs84);
}

TEST(GeoRegistry, OneDictionaryPerSystemAndDocument) {
  test::TestEngine engine;
  Doc doc, other;
  PDGeographicCS* coded = PDGeoGetGeographicCSFromEPSG(doc, 4326);
  // The first call writes the dictionary into the document, and later calls for that document
  // return the same one. Another document gets its own, since Cos objects belong to one document.
  const CosDict dict = CosValue(coded->GetCosObj(doc)).AsDict();
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict.IsIndirect());
  EXPECT_EQ(coded->GetCosObj(doc), dict.handle());
  EXPECT_NE(coded->GetCosObj(other), dict.handle());
  EXPECT_EQ(dict.FindName("Type").value(), Intern("GEOGCS"));
  EXPECT_EQ(dict.FindString("WKT").value_or(""), kWgs84);
  // The number is a separate object behind a reference, and FindInt follows it.
  EXPECT_TRUE(dict.Get("EPSG").IsIndirect());
  EXPECT_EQ(dict.FindInt("EPSG").value_or(0), 4326);

  // A sphere: radius 6371000 with 0 in place of the inverse flattening. No code belongs to such a
  // system, so its dictionary carries the text alone.
  PDGeographicCS* custom = PDGeoGeographicCSFromParams(doc, "Custom", "D", "Sphere", 6371000, 0,
                                                       "Greenwich", 0, "Degree", 1);
  ASSERT_NE(custom, nullptr);
  const CosDict written = CosValue(custom->GetCosObj(doc)).AsDict();
  EXPECT_FALSE(written.Has("EPSG"));
  EXPECT_EQ(written.FindString("WKT").value_or(""), custom->wkt());
}

TEST(GeoRegistry, ConversionsAndGeodesics) {
  test::TestEngine engine;
  PDGeographicCS* geographic = PDGeoGetGeographicCSFromEPSG(nullptr, 4326);
  PDProjectedCS* projected = PDGeoGetProjectedCSFromEPSG(nullptr, 32633);
  ASSERT_TRUE(geographic && projected);
  const GeoPoint degrees[] = {{15, 45}, {-1, 0.5}};
  GeoPoint metres[2];
  ASSERT_TRUE(geographic->ConvertPoints(*projected, degrees, metres));
  // The test engine multiplies radians by the radius: 15 degrees give about 1669792 metres. It is
  // no real UTM, which puts longitude 15 of zone 33 at 500000, so expected values must come from
  // this formula.
  EXPECT_NEAR(metres[0].x, 15 / 57.2957795130823 * 6378137, 1e-6);
  GeoPoint back[2];
  ASSERT_TRUE(projected->ConvertPoints(*geographic, metres, back));
  EXPECT_NEAR(back[1].x, -1, 1e-9);
  EXPECT_NEAR(back[1].y, 0.5, 1e-9);
  EXPECT_NEAR(projected->ToGeographic(metres[0]).y, 45, 1e-9);

  // The engine now converts one point of the two. ConvertPoints reports failure and zeroes the
  // whole output, the converted point too. The sevens show that the zeros were written.
  test::TestEngine::LimitConversions(1);
  GeoPoint partial[2] = {{7, 7}, {7, 7}};
  EXPECT_FALSE(geographic->ConvertPoints(*projected, degrees, partial));
  EXPECT_EQ(partial[0].x, 0);
  EXPECT_EQ(partial[1].y, 0);
  EXPECT_FALSE(projected->ConvertPoints(*geographic, metres, partial));
  EXPECT_EQ(partial[0].x, 0);
  // Lifts the limit, which is static and would otherwise spoil the conversions below.
  test::TestEngine::LimitConversions(-1);

  GeoPoint one[1] = {{9, 9}};
  // One point leaves nothing to interpolate, so the array keeps its nine.
  geographic->GeodesicLine({0, 0}, {90, 0}, one);
  EXPECT_EQ(one[0].x, 9);
  GeoPoint line[4];
  // Both ends count among the four points, so a quarter of the equator is cut at 0, 30, 60 and 90.
  geographic->GeodesicLine({0, 0}, {90, 0}, line);
  EXPECT_NEAR(line[1].x, 30, 1e-9);
  EXPECT_NEAR(line[3].x, 90, 1e-9);
  EXPECT_NEAR(line[2].y, 0, 1e-9);
  GeoPoint two[2] = {{9, 9}, {9, 9}};
  // A projected system leaves two points untouched as well. Callers that need the ends must write
  // them, and from three points on the line includes them.
  projected->GeodesicLine(metres[0], metres[1], two);
  EXPECT_EQ(two[1].x, 9);
  GeoPoint projected_line[3];
  projected->GeodesicLine(metres[0], metres[1], projected_line);
  EXPECT_NEAR(projected_line[0].x, metres[0].x, 1e-6);
  EXPECT_NEAR(projected_line[2].y, metres[1].y, 1e-3);
}

TEST(GeoRegistry, ProjectionFromGeoTiffKeys) {
  test::TestEngine engine;
  PDGeographicCS* geographic = PDGeoGetGeographicCSFromEPSG(nullptr, 4326);
  // Keys and values pair up by position. 3080 gives the central meridian, 3092 the scale factor
  // and 3082 the false easting, in the order listed. Key 0 with 99 and key 3094 with 45 add no
  // parameter to the text.
  const uint32_t keys[] = {3080, 0, 3092, 3094, 3082};
  const double values[] = {15, 99, 0.9996, 45, 500000};
  PDProjectedCS* custom = PDGeoGetProjectedCSFromParams(nullptr, *geographic, 1, keys, values);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->wkt(), "PROJCS[\"PCS_Custom\"," + kWgs84 +
                               ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"Central_"
                               "Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER["
                               "\"False_Easting\",500000.0],UNIT[\"Meter\",1.0]]");
  // Method 29 is not supported, and a method without any keys gives null too.
  EXPECT_EQ(PDGeoGetProjectedCSFromParams(nullptr, *geographic, 29, keys, values), nullptr);
  EXPECT_EQ(PDGeoGetProjectedCSFromParams(nullptr, *geographic, 1, {}, {}), nullptr);
}

TEST(GeoRegistry, ThreadsMakeOneSystemOfOneText) {
  test::TestEngine engine;
  // Sized before the threads start, so each writes its own element and needs no lock. The index is
  // captured by value because the loop goes on changing it.
  std::vector<PDGeographicCS*> seen(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      zolf::test::StartedLibrary library;
      seen[i] = PDGeoGetGeographicCSFromWKT(nullptr, kNad27.c_str());
    });
  }
  // All threads are joined before the first ASSERT: returning early with a running thread would
  // end the program.
  for (auto& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  // One pointer for all six means that finding and making a system act as one step between
  // threads.
  for (PDGeographicCS* system : seen) EXPECT_EQ(system, seen[0]);
}

}  // namespace
}  // namespace zolf::geo

namespace zolf::geo {
namespace {

// The last shut-down frees the caches and unloads the engine, so that the next start loads it
// anew.
TEST(GeoRegistry, LastShutdownUnloadsTheEngine) {
  test::TestEngine engine;
  // Loads the engine and fills the cache, so that the shutdown has something to free.
  ASSERT_NE(PDGeoGetGeographicCSFromEPSG(nullptr, 4326), nullptr);
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kLoaded);
  zolf::test::RestartLibrary(zolf::test::InitData());
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kNotTried);
  // No engine object survives, so a system pointer taken before the restart is dead. The lookup
  // after it loads the engine and makes the system afresh.
  EXPECT_EQ(test::TestEngine::LiveObjects(), 0);
  EXPECT_NE(PDGeoGetGeographicCSFromEPSG(nullptr, 4326), nullptr);
}

}  // namespace
}  // namespace zolf::geo
