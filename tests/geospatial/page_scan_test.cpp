/*
 * Opens a small PDF and checks which zones scanning the page finds and in what order, then does
 * the same through the numbered entries of the function tables. The scan happens on demand, when a
 * page is first asked about its zones, and its result stays with the page until released. It
 * depends on the engine: each query is tried with a TestEngine alive and without one, where the
 * answers are empty instead of errors.
 */
#include <gtest/gtest.h>

#include "document/fixtures.h"
#include "geospatial/page_control.h"
#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "values/geometry/fixed.h"
#include "zolf/hft.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;
using zolf::test::StreamObject;

// Viewports V2 inside V1, an image on the page, and a form drawn twice holding another image.
std::string ZonedPdf() {
  // Both images and both viewports name measure 10, so the four zones share one coordinate system
  // and differ in placement alone.
  const std::string image =
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Measure 10 0 R";
  // Objects are numbered from 1 in list order, so inserting one shifts the numbers that the
  // references use. Here 5 and 7 are the images, 6 the form, 8 and 9 the viewports, 10 the measure
  // and 11 its system.
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R "
      "/Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> >> /VP [8 0 R 9 0 R] >>",
      StreamObject("", "q 100 0 0 50 10 20 cm /Im1 Do Q q 1 0 0 1 200 0 cm /Fm1 Do Q /Fm1 Do"),
      StreamObject(image, "\x80"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 0 0] "
                   "/Resources << /XObject << /Im2 7 0 R >> >>",
                   "q 10 0 0 10 5 5 cm /Im2 Do Q"),
      StreamObject(image, "\x40"),
      "<< /Type /Viewport /BBox [0 0 600 600] /Measure 10 0 R >>",
      "<< /Type /Viewport /BBox [0 0 300 300] /Measure 10 0 R >>",
      "<< /Type /Measure /Subtype /GEO /GCS 11 0 R /LPTS [0 0 1 1] /GPTS [40 10 41 12] >>",
      "<< /Type /GEOGCS /EPSG 4326 >>",
  });
}

class GeoPageScan : public zolf::test::DocumentTest {};

TEST_F(GeoPageScan, ViewportsFromTheLastThenContentFromTheLast) {
  test::TestEngine engine;
  const PDDoc doc = Open(ZonedPdf());
  const PDPage page = PDDocAcquirePage(doc, 0);
  // Two viewports, the image on the page and the image in the form, counted once though the form
  // is drawn twice.
  ASSERT_EQ(PDGeoZoneCount(page), 4);
  const PDPageGeoControl& control = PDPageGetGeoControl(page);
  const CosObj page_obj = PDPageGetCosObj(page);
  const CosArray vp = CosValue(page_obj).AsDict().FindArray("VP");
  // The last entry of VP becomes zone 0, which gives it precedence where viewports overlap.
  EXPECT_EQ(PDGeoGetZone(page, 0), vp.Get(1).handle());
  EXPECT_EQ(PDGeoGetZone(page, 1), vp.Get(0).handle());
  EXPECT_EQ(PDGeoGetZone(page, 4), kCosNullObj);
  // The form's image: its placement, the form's Matrix, then the form's placement. The form's
  // second placement gives nothing.
  const PDGeoMeasureZone& inner = control.zones()[2];
  EXPECT_EQ(inner.kind, GeoZoneKind::kImage);
  // (0, 0) goes to (5, 5) by the image's placement, to (10, 10) by the form's Matrix and to (210,
  // 10) by the shift of 200. (1, 1) goes by (15, 15) and (30, 30) to (230, 30). Applying the steps
  // in another order gives other numbers.
  EXPECT_NEAR(inner.corners[0].x, 210, 1e-4);
  EXPECT_NEAR(inner.corners[0].y, 10, 1e-4);
  EXPECT_NEAR(inner.corners[2].x, 230, 1e-4);
  EXPECT_NEAR(inner.corners[2].y, 30, 1e-4);
  const PDGeoMeasureZone& outer = control.zones()[3];
  // 100 + 10 = 110 and 50 + 20 = 70. This image is drawn first and so comes last.
  EXPECT_NEAR(outer.corners[2].x, 110, 1e-4);
  EXPECT_NEAR(outer.corners[2].y, 70, 1e-4);
  // Both viewports hold the point: the last of VP answers.
  EXPECT_EQ(PDGeoZoneAtPoint(page, {20, 30}), vp.Get(1).handle());
  // Inside the larger viewport alone. x = 700 is off the page and in no zone.
  EXPECT_EQ(PDGeoZoneAtPoint(page, {400, 400}), vp.Get(0).handle());
  EXPECT_EQ(PDGeoZoneAtPoint(page, {700, 400}), kCosNullObj);
  // Half way across the 300-point viewport, hence 11 and 40.5. Measured in the 600-point one it
  // would be a quarter: 10.5 and 40.25.
  const GeoPoint g = PDGeoPagePointToGeo(page, nullptr, {150, 150});
  EXPECT_NEAR(g.x, 11, 1e-9);
  EXPECT_NEAR(g.y, 40.5, 1e-9);
  const CosObj v2 = vp.Get(1).handle();
  EXPECT_EQ(PDGeoGetZoneMeasure(page, v2), CosValue(v2).AsDict().FindDict("Measure").handle());
  ASSERT_NE(PDGeoZoneGeographicCS(page, v2), nullptr);
  EXPECT_EQ(PDGeoZoneGeographicCS(page, v2)->epsg(), 4326u);
  const auto info = PDGeoGetZoneCSInfo(page, v2, true);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->epsg, 4326);
  EXPECT_TRUE(PDGeoGetZoneCSType(page, v2, true));
  // The measure has a GCS but no DCS, which is what false asks for.
  EXPECT_FALSE(PDGeoGetZoneCSType(page, v2, false));
  // The page's own dictionary is not a zone.
  EXPECT_FALSE(PDGeoGetZoneCSInfo(page, page_obj, true));
  // Scanning leaves the document as it was.
  EXPECT_FALSE(PDDocGetFlags(doc) & kPDDocNeedsSave);
  // Counting after a release scans the page anew and finds the same four zones.
  PDGeoReleasePageControl(page);
  EXPECT_EQ(PDGeoZoneCount(page), 4);
  PDPageRelease(page);
  PDDocRelease(doc);
}

TEST_F(GeoPageScan, WithoutTheEngineAPageHasNoZones) {
  const PDDoc doc = Open(ZonedPdf());
  const PDPage page = PDDocAcquirePage(doc, 0);
  EXPECT_EQ(PDGeoZoneCount(page), 0);
  EXPECT_EQ(PDGeoGetZone(page, 0), kCosNullObj);
  EXPECT_EQ(PDGeoZoneAtPoint(page, {20, 30}), kCosNullObj);
  // A proper viewport with a measure, yet without the engine it was not taken in as a zone, so the
  // lookups by zone find nothing.
  const CosObj v2 = CosValue(PDPageGetCosObj(page)).AsDict().FindArray("VP").Get(1).handle();
  EXPECT_EQ(PDGeoGetZoneMeasure(page, v2), kCosNullObj);
  EXPECT_FALSE(PDGeoGetZoneCSInfo(page, v2, true));
  const GeoPoint g = PDGeoPagePointToGeo(page, nullptr, {150, 150});
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  PDPageRelease(page);
  PDDocRelease(doc);
}

using PageProc = void (*)(PDPage);

// Table entries carry no type, so the cast must match the entry's real signature. Entry 11 scans a
// page and entry 12 releases its zones.
PageProc Selector(int selector) {
  const HFT table = KSGetHFTByNameAndVersion(Intern("PDGeospatial"), 0x90000);
  return reinterpret_cast<PageProc>(table[selector]);
}

TEST_F(GeoPageScan, SelectorsScanAgainAndRelease) {
  const PDDoc doc = Open(ZonedPdf());
  const PDPage page = PDDocAcquirePage(doc, 0);
  // The null page is refused before the engine matters. Releasing a page that has no zones, just
  // below, is harmless.
  EXPECT_RAISES(kErrBadParameter, Selector(11)(nullptr));
  Selector(11)(page);  // no engine: nothing
  Selector(12)(page);
  {
    test::TestEngine engine;
    Selector(11)(page);
    // The count uses the zones the selector made and does not scan a second time.
    EXPECT_EQ(PDGeoZoneCount(page), 4);
    Selector(11)(page);  // a second scan appends the zones again
    EXPECT_EQ(PDGeoZoneCount(page), 8);
    // Drops all eight, after which the count starts a fresh scan.
    Selector(12)(page);
    EXPECT_EQ(PDGeoZoneCount(page), 4);
  }
  PDPageRelease(page);
  PDDocRelease(doc);
}

using PathProc = void (*)(PDPage, KSFixedPoint, KSFixedPoint, int32_t, KSFixedPoint*);

// The cast fixes the argument order: page, two ends, number of points, output array.
PathProc GeodesicSelector() {
  const HFT table = KSGetHFTByNameAndVersion(Intern("RaroRudu"), 0x800D0000);
  return reinterpret_cast<PathProc>(table[431]);
}

TEST_F(GeoPageScan, GeodesicSelectorFollowsTheZoneElseGoesStraight) {
  const PDDoc doc = Open(ZonedPdf());
  const PDPage page = PDDocAcquirePage(doc, 0);
  const KSFixedPoint a{KSFixedFromInt(20), KSFixedFromInt(20)};
  const KSFixedPoint b{KSFixedFromInt(280), KSFixedFromInt(250)};
  std::vector<KSFixedPoint> out(4);
  // The first point is copied once and the second fills the remaining three places.
  GeodesicSelector()(page, a, b, 4, out.data());  // no engine: the straight fallback
  EXPECT_EQ(out[0].h, a.h);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].v, b.v);
  // A null output is an error when points are asked for, but allowed with a count of zero.
  EXPECT_RAISES(kErrBadParameter, GeodesicSelector()(page, a, b, 4, nullptr));
  GeodesicSelector()(page, a, b, 0, nullptr);
  PDPageRelease(page);
  {
    test::TestEngine engine;
    const PDPage scanned = PDDocAcquirePage(doc, 0);
    // Clears what an earlier call may have left on the page, so that the next one scans with the
    // engine present.
    PDGeoReleasePageControl(scanned);
    // Both ends lie in the 300-point viewport, so the path follows its geography and the inner
    // points fall between the ends.
    GeodesicSelector()(scanned, a, b, 4, out.data());
    EXPECT_NEAR(KSFixedToDouble(out[0].h), 20, 1e-3);
    EXPECT_NEAR(KSFixedToDouble(out[3].v), 250, 1e-3);
    EXPECT_GT(out[1].h, a.h);
    EXPECT_LT(out[1].v, b.v);
    PDPageRelease(scanned);
  }
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo
