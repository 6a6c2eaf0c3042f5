#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "geospatial/jpx_georef.h"
#include "geospatial/measure.h"
#include "geospatial/page_control.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "values/geometry/fixed.h"
#include "zolf/comments.h"
#include "zolf/cos_doc.h"
#include "zolf/hft.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

using zolf::test::MakePdf;

// A page with a geographic viewport over its left half ((0, 0) is longitude 10, latitude 40;
// (200, 200) is 12, 42) and a projected one over its right half, and geospatial comments.
std::string CommentedPdf(const std::string& rotate = "") {
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] " + rotate +
          " /VP [7 0 R 9 0 R] /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Polygon /Rect [0 0 300 200] /ExData << /Type /ExData /Subtype "
      "/MarkupGeo >> /Vertices [100 100 150 0 300 100 0 0] /GPTS [1 2] >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 50 120 20] /ExData << /Subtype /MarkupGeo >> >>",
      "<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /L [0 0 10 10] /GPTS [1 2] >>",
      "<< /Type /Viewport /BBox [0 0 200 200] /Measure 8 0 R >>",
      "<< /Type /Measure /Subtype /GEO /GCS << /Type /GEOGCS /EPSG 4326 >> /LPTS [0 0 1 1] "
      "/GPTS [40 10 42 12] >>",
      "<< /Type /Viewport /BBox [200 0 400 200] /Measure << /Type /Measure /Subtype /GEO /GCS "
      "<< /Type /PROJCS /EPSG 32633 >> /LPTS [0 0 1 1] /GPTS [40 10 41 12] >> >>",
  });
}

class GeoCommentPoints : public zolf::test::DocumentTest {
 protected:
  // The GPTS numbers of each exported comment, in page order.
  std::vector<std::vector<double>> Exported(PDDoc doc) {
    const CosDoc fdf = PDDocExportNotes(doc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::vector<double>> all;
    const CosArray annots = CosDict(CosDocGetRoot(fdf)).FindDict("FDF").FindArray("Annots");
    for (const CosValue annot : annots) {
      const CosArray gpts = CosDict(annot).FindArray("GPTS");
      std::vector<double> numbers(gpts ? gpts.size() : 0);
      if (gpts) gpts.ReadNumbers(numbers);
      all.push_back(numbers);
    }
    CosDocClose(fdf);
    return all;
  }
};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

TEST_F(GeoCommentPoints, GeographicZonesGiveLatitudeFirstUntilAPointFallsOutside) {
  test::TestEngine engine;
  const auto exported = Exported(Open(CommentedPdf()));
  ASSERT_EQ(exported.size(), 3u);
  // The polygon's third vertex lies in the projected zone: its points stop there.
  ExpectNear(exported[0], {41, 11, 40, 11.5});
  // The text note's upper-left corner.
  ExpectNear(exported[1], {40.5, 11});
  // Not a geospatial comment: its GPTS is dropped.
  EXPECT_TRUE(exported[2].empty());
}

TEST_F(GeoCommentPoints, ARotatedPageSwapsTheCoordinates) {
  test::TestEngine engine;
  const auto exported = Exported(Open(CommentedPdf("/Rotate 90")));
  ASSERT_EQ(exported.size(), 3u);
  // Taken as (y, x): the third vertex, (100, 300), lies outside every zone.
  ExpectNear(exported[0], {41, 11, 41.5, 10});
  ExpectNear(exported[1], {41, 10.5});
}

TEST_F(GeoCommentPoints, WithoutTheEngineNoPointsAreWritten) {
  const auto exported = Exported(Open(CommentedPdf()));
  ASSERT_EQ(exported.size(), 3u);
  for (const auto& numbers : exported) EXPECT_TRUE(numbers.empty());
}

template <class Proc>
Proc Entry(HFT table, int selector) {
  return reinterpret_cast<Proc>(table[selector]);
}

CosObj NoMeasure(KSFileSys, KSPathName, PDPage, int32_t, int32_t) { return kCosNullObj; }

// What a host reaches without the engine, on a page with two zones: every selector that needs no
// coordinate system answers empty, the geodesic path goes straight and no comment gets GPTS.
void ExpectEverythingEmpty(const std::function<PDDoc()>& open,
                           const std::function<std::vector<std::vector<double>>(PDDoc)>& export_) {
  const PDDoc doc = open();
  const PDPage page = PDDocAcquirePage(doc, 0);
  const HFT geo = KSGetHFTByNameAndVersion(Intern("PDGeospatial"), 0x90000);
  ASSERT_NE(geo, nullptr);
  EXPECT_FALSE(Entry<KSBool (*)()>(geo, 7)());
  EXPECT_EQ(Entry<void* (*)(PDDoc, uint32_t)>(geo, 1)(doc, 4326), nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, const char*)>(geo, 2)(doc, test::TestGeogcsText(4326).c_str()),
            nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, uint32_t)>(geo, 3)(doc, 32633), nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, const char*)>(geo, 4)(doc, "PROJCS[\"x\"]"), nullptr);
  const double points[] = {10, 40, 12, 42};
  const GeoMeasureParams measure{.size = sizeof(GeoMeasureParams),
                                 .gcs = nullptr,
                                 .point_count = 2,
                                 .geographic_points = points,
                                 .local_points = points};
  EXPECT_EQ(Entry<CosObj (*)(PDDoc, const GeoMeasureParams*)>(geo, 5)(doc, &measure), kCosNullObj);
  const CosArray vp = CosValue(PDPageGetCosObj(page)).AsDict().FindArray("VP");
  EXPECT_EQ(Entry<CosObj (*)(PDPage, CosObj)>(geo, 6)(page, vp.Get(0).handle()), kCosNullObj);
  Entry<void (*)(PDPage)>(geo, 11)(page);
  EXPECT_EQ(PDGeoZoneCount(page), 0);
  EXPECT_EQ(PDGeoZoneAtPoint(page, {100, 100}), kCosNullObj);
  EXPECT_EQ(PDGeoGetZoneMeasure(page, vp.Get(0).handle()), kCosNullObj);
  Entry<void (*)(PDPage)>(geo, 12)(page);
  const uint32_t keys[] = {3080};
  const double values[] = {15};
  using FromParams = void* (*)(PDDoc, void*, int32_t, int32_t, const uint32_t*, const double*);
  EXPECT_EQ(Entry<FromParams>(geo, 13)(doc, nullptr, 7, 1, keys, values), nullptr);
  Entry<void (*)(GeoTIFFHandler)>(geo, 14)(&NoMeasure);
  Entry<void (*)(GeoTIFFHandler)>(geo, 14)(nullptr);
  char name[64] = "x", spheroid[64] = "y";
  double axis = 1, flattening = 1;
  Entry<void (*)(int32_t, char*, double*, double*)>(geo, 15)(7030, name, &axis, &flattening);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(axis, 0);
  EXPECT_EQ(flattening, 0);
  name[0] = 'x';
  axis = flattening = 1;
  Entry<void (*)(int32_t, char*, char*, double*, double*)>(geo, 16)(6326, name, spheroid, &axis,
                                                                    &flattening);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(spheroid, "");
  EXPECT_EQ(axis + flattening, 0);
  const GeoGeogCSParams params{sizeof params, "G",         "D", "S",      6378137,
                               298,           "Greenwich", 0,   "Degree", 1};
  EXPECT_EQ(Entry<void* (*)(PDDoc, const GeoGeogCSParams*)>(geo, 17)(doc, &params), nullptr);
  // Both points lie in the geographic viewport: without the engine the path is still straight.
  const HFT rudu = KSGetHFTByNameAndVersion(Intern("RaroRudu"), 0x800D0000);
  using PathProc = void (*)(PDPage, KSFixedPoint, KSFixedPoint, int32_t, KSFixedPoint*);
  const KSFixedPoint a{KSFixedFromInt(20), KSFixedFromInt(20)};
  const KSFixedPoint b{KSFixedFromInt(180), KSFixedFromInt(150)};
  KSFixedPoint out[3] = {};
  Entry<PathProc>(rudu, 431)(page, a, b, 3, out);
  EXPECT_TRUE(out[0].h == a.h && out[0].v == a.v);
  for (int i = 1; i < 3; ++i) EXPECT_TRUE(out[i].h == b.h && out[i].v == b.v) << i;
  PDPageRelease(page);
  for (const auto& numbers : export_(doc)) EXPECT_TRUE(numbers.empty());
  PDDocRelease(doc);
}

TEST_F(GeoCommentPoints, WithoutTheEngineEveryServiceIsEmptyOnTwoThreads) {
  const std::string here = Write(CommentedPdf());
  const std::string there = Write(CommentedPdf());
  const auto export_ = [this](PDDoc doc) { return Exported(doc); };
  std::thread other([&] {
    zolf::test::StartedLibrary library;
    ExpectEverythingEmpty([&] { return OpenPath(there); }, export_);
  });
  ExpectEverythingEmpty([&] { return OpenPath(here); }, export_);
  other.join();
}

}  // namespace
}  // namespace zolf::geo
