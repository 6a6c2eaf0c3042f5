/*
 * Tests how a page's LGIDict becomes a geospatial zone with a measure, and how projection entries
 * become coordinate systems. The zone tests build a one-page PDF from dictionary text and compare
 * the zone's box, LPTS, GPTS and Bounds with values worked out from the CTM, which takes page
 * points to map points. Registration pairs supply the points when there are enough of them, and
 * the Neatline or the media box gives the outline. Later tests call the projection, datum and zone
 * lookups directly on dictionaries stored under the page. Tests that build coordinate systems keep
 * a TestEngine alive; the datum and zone lookups run without one.
 */
#include <gtest/gtest.h>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "geospatial/lgi_dict.h"
#include "geospatial/page_control.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;

// A page whose LGIDict holds the given entries; object 4 is free for one projection dictionary.
std::string LgiPdf(const std::string& lgi, const std::string& extra = "<< >>") {
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /LGIDict " + lgi + " >>",
      extra,
  });
}

class GeoLgiDict : public zolf::test::DocumentTest {
 protected:
  // The measure of the page's only zone, after checking that the page's dictionary is unchanged.
  CosDict OnlyMeasure(PDPage page) {
    // The checks here are EXPECTs because a fatal assertion can't be used in a function that
    // returns a value. Callers therefore assert that the returned measure exists before they read
    // it.
    EXPECT_EQ(PDGeoZoneCount(page), 1);
    const CosObj zone = PDGeoGetZone(page, 0);
    EXPECT_TRUE(CosDict(zone).HasName("Type", CosName::FromText(CosValue(zone).Doc(), "Viewport")));
    EXPECT_FALSE(CosValue(PDPageGetCosObj(page)).AsDict().Has("VP"));
    return CosDict(PDGeoGetZoneMeasure(page, zone));
  }

  static std::vector<double> Numbers(CosDict dict, const char* key) {
    const CosArray array = dict.FindArray(key);
    std::vector<double> numbers(array ? array.size() : 0);
    if (array) array.ReadNumbers(numbers);
    return numbers;
  }
};

TEST_F(GeoLgiDict, UtmSouthOnWgs84WithAgreeingRegistration) {
  test::TestEngine engine;
  // No Neatline: the media box. Three registration pairs that the CTM maps exactly.
  const PDDoc doc = Open(
      LgiPdf("<< /Projection << /Type /Projection /ProjectionType (UT) /Datum (WGE) /Zone (33) "
             "/Hemisphere (South) >> /Description (Sheet) "
             "/CTM [(10) (0) (0) (10) (500000) (6000000)] "
             "/Registration [[(0) (0) (500000) (6000000)] [(400) (100) (504000) (6001000)] "
             "[(100) (200) (501000) (6002000)]] >>"));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosDict measure = OnlyMeasure(page);
  ASSERT_TRUE(measure);
  const CosDict gcs = measure.FindDict("GCS");
  // The hemisphere picks the series: zone 33 on WGS 84 is 32633 in the north and 32733 in the
  // south.
  EXPECT_EQ(gcs.FindInt("EPSG"), 32733);
  EXPECT_EQ(CosDict(PDGeoGetZone(page, 0)).FindString("Name"), "Sheet");
  EXPECT_EQ(Numbers(CosDict(PDGeoGetZone(page, 0)), "BBox"), (std::vector<double>{0, 0, 400, 200}));
  // LPTS are fractions of the zone's box, here 400 x 200: (400, 100) becomes (1, 0.5) and (100,
  // 200) becomes (0.25, 1).
  EXPECT_EQ(Numbers(measure, "LPTS"), (std::vector<double>{0, 0, 1, 0.5, 0.25, 1}));
  // The outline is the box itself with its first corner repeated at the end, so four corners give
  // five points.
  EXPECT_EQ(Numbers(measure, "Bounds"), (std::vector<double>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  const PDGSCoordSys* pcs = PDGeoGetProjectedCSFromEPSG(doc, 32733);
  ASSERT_NE(pcs, nullptr);
  const std::vector<double> gpts = Numbers(measure, "GPTS");
  ASSERT_EQ(gpts.size(), 6u);
  // This is the third registration pair, which the CTM confirms: 10 * 100 + 500000 and 10 * 200 +
  // 6000000.
  const GeoPoint last = pcs->ToGeographic({501000, 6002000});
  EXPECT_NEAR(gpts[4], last.y, 1e-9);  // latitude first
  EXPECT_NEAR(gpts[5], last.x, 1e-9);
  // The page's point on the earth follows the registration.
  const GeoPoint g = PDGeoPagePointToGeo(page, nullptr, {100, 200});
  EXPECT_NEAR(g.x, last.x, 1e-6);
  EXPECT_NEAR(g.y, last.y, 1e-6);
  // Deriving zones only reads the document, so asking for them must not mark it as needing a save.
  EXPECT_FALSE(PDDocGetFlags(doc) & kPDDocNeedsSave);
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST_F(GeoLgiDict, RegistrationThatDisagreesIsRecomputedFromTheCtm) {
  test::TestEngine engine;
  // Only the first pair agrees: every map point comes from the CTM; three pairs stay.
  const PDDoc doc = Open(LgiPdf(
      "[<< /Projection << /Type /Projection /ProjectionType (GEOGRAPHIC) /Datum (WGE) >> "
      "/Neatline [(100) (50) (300) (50) (300) (150) (100) (150)] "
      "/CTM [(0.01) (0) (0) (0.01) (10) (40)] "
      "/Registration [[(100) (50) (11) (40.5)] [(300) (50) (99) (99)] [(300) (150) (1) (1)]] >> "
      "(not a dictionary)]"));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosDict measure = OnlyMeasure(page);
  ASSERT_TRUE(measure);
  EXPECT_EQ(measure.FindDict("GCS").FindInt("EPSG"), 4326);
  EXPECT_EQ(Numbers(measure, "LPTS"), (std::vector<double>{0, 0, 1, 0, 1, 1}));
  const std::vector<double> gpts = Numbers(measure, "GPTS");
  // The CTM scales by 0.01 and adds (10, 40), so (300, 50) maps to (13, 40.5) and (300, 150) to
  // (13, 41.5), in place of the registered (99, 99) and (1, 1). Latitude comes first in the list.
  const std::vector<double> expected{40.5, 11, 40.5, 13, 41.5, 13};
  ASSERT_EQ(gpts.size(), expected.size());
  for (size_t i = 0; i < gpts.size(); ++i) EXPECT_NEAR(gpts[i], expected[i], 1e-9) << i;
  EXPECT_EQ(Numbers(CosDict(PDGeoGetZone(page, 0)), "BBox"),
            (std::vector<double>{100, 50, 300, 150}));
  // The point lies left of the neatline's box, which starts at x = 100, though it is still on the
  // page.
  EXPECT_EQ(PDGeoZoneAtPoint(page, {50, 50}), kCosNullObj);
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST_F(GeoLgiDict, TooFewRegistrationPairsTakeTheNeatline) {
  test::TestEngine engine;
  // Only one registration pair is complete, as the second has two numbers instead of four. The
  // three corners of the neatline take over.
  const PDDoc doc = Open(
      LgiPdf("<< /Projection << /Type /Projection /ProjectionType (GEOGRAPHIC) /Datum (WGE) >> "
             "/Neatline [(0) (0) (400) (0) (400) (200)] /CTM [(0.01) (0) (0) (0.01) (0) (0)] "
             "/Registration [[(0) (0) (0) (0)] [(1) (2)]] >>"));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const CosDict measure = OnlyMeasure(page);
  ASSERT_TRUE(measure);
  // The neatline is closed; its points but the closing one pair with the CTM's map points.
  EXPECT_EQ(Numbers(measure, "Bounds"), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(Numbers(measure, "LPTS"), (std::vector<double>{0, 0, 1, 0, 1, 1}));
  // The CTM maps (400, 0) to (4, 0) and (400, 200) to (4, 2); with latitude first these read 0, 4
  // and 2, 4.
  EXPECT_EQ(Numbers(measure, "GPTS"), (std::vector<double>{0, 0, 0, 4, 2, 4}));
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST_F(GeoLgiDict, ProjectionsThatGiveNoZone) {
  test::TestEngine engine;
  // UTM has zones 1 to 60, so 61, 100 and -3 name none. The projection's text goes into the
  // failure message because the cases share one check.
  for (const char* projection : {
           "<< /Type /Projection /ProjectionType (BN) /Datum (WGE) >>",
           "<< /Type /Projection /ProjectionType (XX) /Datum (WGE) >>",
           "<< /Type /Proj /ProjectionType (GEOGRAPHIC) /Datum (WGE) >>",
           "<< /Type /Projection /ProjectionType (UT) /Datum (WGE) >>",
           "<< /Type /Projection /ProjectionType (UT) /Datum (XYZ) /Zone 33 >>",
           "<< /Type /Projection /ProjectionType (UT) /Datum (WGE) /Zone 61 >>",
           "<< /Type /Projection /ProjectionType (UT) /Datum (NAS-C) /Zone (100) >>",
           "<< /Type /Projection /ProjectionType (UT) /Datum (NAS-C) /Zone -3 >>",
           "<< /Type /Projection /ProjectionType (GEOGRAPHIC) /Datum (Custom) >>",
           "<< /Type /Projection /ProjectionType (GEOGRAPHIC) /Datum () >>",
       }) {
    const PDDoc doc = Open(LgiPdf(std::string("<< /Projection ") + projection + " >>"));
    const PDPage page = PDDocAcquirePage(doc, 0);
    EXPECT_EQ(PDGeoZoneCount(page), 0) << projection;
    PDPageRelease(page);
    PDDocRelease(doc);
  }
}

// A page whose dictionary holds the given entries, read back by key.
class GeoLgiEntries : public GeoLgiDict {
 protected:
  CosObj Entry(const char* key) { return CosValue(page_dict_).AsDict().Get(key); }
  // Call this once in a test, and before Entry: a second call would overwrite handles that only
  // the destructor releases.
  void Load(const std::string& entries) {
    doc_ = Open(MakePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] " + entries + " >>",
    }));
    page_ = PDDocAcquirePage(doc_, 0);
    page_dict_ = PDPageGetCosObj(page_);
  }
  // The page goes before the document it belongs to. The null checks cover a test that ends before
  // Load has set both handles.
  ~GeoLgiEntries() override {
    if (page_) PDPageRelease(page_);
    if (doc_) PDDocRelease(doc_);
  }
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  CosObj page_dict_ = kCosNullObj;
};

TEST_F(GeoLgiEntries, CustomUtmAndCustomDatum) {
  test::TestEngine engine;
  Load(
      "/P1 << /Type /Projection /ProjectionType (UT) /Datum (NAS-C) /Zone 33 >> "
      "/P2 << /Type /Projection /ProjectionType (GEODETIC) /Datum << /Description (Local) >> "
      "/Ellipsoid << /Description (Ball) /SemiMajorAxis (6370000) /InvFlattening (300) >> >> "
      "/P3 << /Type /Projection /ProjectionType (GEODETIC) /Datum << /Description (Local) >> >>");
  const PDGSCoordSys* utm = GeoLGIProjectionToCS(doc_, Entry("P1"));
  ASSERT_NE(utm, nullptr);
  EXPECT_EQ(utm->GetKind(), GeoCSKind::kProjected);
  EXPECT_NE(utm->wkt().find("PROJCS[\"CUSTOM_datumname_UTM_ZONE_33N\""), std::string::npos);
  EXPECT_NE(utm->wkt().find("Clarke_1866"), std::string::npos);
  // The central meridian follows from the zone: 33 * 6 - 183 = 15 degrees east.
  EXPECT_NE(utm->wkt().find("\"Central_Meridian\",15"), std::string::npos) << utm->wkt();
  const PDGSCoordSys* custom = GeoLGIProjectionToCS(doc_, Entry("P2"));
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetKind(), GeoCSKind::kGeographic);
  // Both the name and the radius come from the Ellipsoid dictionary. P3 lacks one, and a described
  // datum alone is not enough to build a system.
  EXPECT_NE(custom->wkt().find("SPHEROID[\"Ball\",6370000"), std::string::npos) << custom->wkt();
  EXPECT_EQ(GeoLGIProjectionToCS(doc_, Entry("P3")), nullptr);  // no Ellipsoid
}

TEST_F(GeoLgiEntries, DatumsAndZones) {
  Load(
      "/D1 << /Datum (ADI-A) /Zone (12) >> /D2 << /Datum (ZAN) /Zone 7 >> "
      "/D3 << /Datum (wge) /Zone /Z >> /D4 << /Datum (Custom) >> /D5 << /Datum << >> >> "
      "/D6 << /Datum 4326 >> /D7 << /Datum (WGE) >>");
  struct Case {
    const char* key;
    int32_t geographic;
    uint32_t transformation;
    int32_t zone;
  };
  // The geographic code tells three outcomes apart: a positive code for a known datum, -1 for a
  // custom one, given as (Custom) or as a dictionary, and 0 for no match. Lower-case "wge" doesn't
  // match, nor does the integer 4326. A zone may be a string or an integer; a name or a missing
  // entry reads as 0.
  for (const Case& c :
       {Case{"D1", 4201, 1103, 12}, Case{"D2", 4311, 1235, 7}, Case{"D3", 0, 0, 0},
        Case{"D4", -1, 0, 0}, Case{"D5", -1, 0, 0}, Case{"D6", 0, 0, 0}, Case{"D7", 4326, 0, 0}}) {
    const GeoLGIDatumCodes codes = GeoLGIDatumLookup(Entry(c.key));
    EXPECT_EQ(codes.geographic, c.geographic) << c.key;
    EXPECT_EQ(codes.transformation, c.transformation) << c.key;
    EXPECT_EQ(GeoLGIZone(Entry(c.key)), c.zone) << c.key;
  }
}

TEST(GeoLgiMatching, LeadingPairsWithinTolerance) {
  const std::vector<GeoPoint> a{{1, 100}, {2, 200}, {3, 300}};
  const std::vector<GeoPoint> b{{1.0005, 100.05}, {2, 201}, {3, 300}};
  // The first pair is off by 0.0005 of its value in both x and y, within 0.001; in the second, y
  // is off by 1 in 200, or 0.005. The third pair is equal but no longer counts, because counting
  // stops at the first mismatch.
  EXPECT_EQ(GeoCountMatchingPoints(a, b, 0.001), 1);  // the relative y test fails at the second
  EXPECT_EQ(GeoCountMatchingPoints(a, a, 0.001), 3);
}

}  // namespace
}  // namespace zolf::geo
