#include <gtest/gtest.h>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "geospatial/test_engine.h"
#include "zolf/comments.h"
#include "zolf/cos_doc.h"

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

}  // namespace
}  // namespace zolf::geo
