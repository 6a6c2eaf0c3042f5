/*
 * Tests the writing of a geospatial measure dictionary from a parameter struct, and the check that
 * recognises one. The first test writes two measures, saves the document and has outside tools,
 * qpdf and pikepdf, read the file back, so the result doesn't rest on the library's own reader.
 * The second starts from the same valid parameters and spoils one field at a time, expecting the
 * null object. The fixture's engine lives for the whole test, since the coordinate system is
 * looked up through it.
 */
#include "geospatial/measure.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/document.h"
#include "document/fixtures.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "support/files.h"
#include "zolf/cos_doc.h"

namespace zolf::geo {
namespace {

CosDict With(CosDoc cos, const char* key, CosValue value) {
  const CosDict dict = CosDict::New(cos);
  dict.Put(key, value);
  return dict;
}

class GeoMeasure : public zolf::test::DocumentTest {
 protected:
  GeoMeasureParams Params(const PDGSCoordSys* gcs) const {
    // The size field has to match the struct, and a wrong one is refused, as the second test
    // shows.
    return {.size = sizeof(GeoMeasureParams),
            .gcs = gcs,
            .dcs = nullptr,
            .linear_unit = 0,
            .area_unit = 2,
            .angular_unit = 0,
            .bounds_count = 4,
            .bounds = kBounds,
            .point_count = 2,
            .geographic_points = kPoints,
            .local_points = kLocal};
  }
  static constexpr double kBounds[] = {0, 0, 0, 1, 1, 1, 1, 0};
  // Points go in with longitude first, unlike GPTS. The arrays are static, so the pointers in the
  // returned struct stay valid after Params ends.
  static constexpr double kPoints[] = {10, 50, 10.123456789012345, 50.5};
  static constexpr double kLocal[] = {0, 0, 1, 1};
  test::TestEngine engine_;
};

TEST_F(GeoMeasure, WrittenMeasureReadsBackInTheReferees) {
  const PDDoc doc = PDDocCreate();
  PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(doc, 4326);
  ASSERT_NE(wgs84, nullptr);
  const CosObj first = PDGeoCreateMeasureDict(doc, Params(wgs84));
  const CosObj second = PDGeoCreateMeasureDict(doc, Params(wgs84));
  ASSERT_NE(first, kCosNullObj);
  // One system, one dictionary, shared by both measures.
  EXPECT_EQ(CosDict(first).Get("GCS").handle(), CosDict(second).Get("GCS").handle());
  EXPECT_TRUE(GeoHasGeoMeasure(With(Checked(doc).cos, "Measure", first)));
  EXPECT_TRUE(PDGeoIsGeoMeasure(With(Checked(doc).cos, "Measure", first)));
  const CosDict root = CosValue(CosDocGetRoot(Checked(doc).cos)).AsDict();
  // Hanging the measures on the catalog makes them reachable in the saved file, where the script
  // finds them under this key.
  root.Put("GeoMeasures", CosArray::New(Checked(doc).cos, {first, second}));
  const std::string path = SaveCopy(doc);
  PDDocRelease(doc);

  EXPECT_EQ(zolf::test::RunCommand("qpdf --check " + path).status, 0);
  const std::string script = folder_.path() + "/read.py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the command below runs it.
  std::ofstream(script) << R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
m = pdf.Root.GeoMeasures[0]
print(m.Subtype, m.GCS.Type, int(m.GCS.EPSG), m.GCS.is_indirect, m.GCS.objgen == pdf.Root.GeoMeasures[1].GCS.objgen)
print(' '.join(repr(float(v)) for v in m.GPTS))
print(' '.join(repr(float(v)) for v in m.LPTS))
print(' '.join(repr(float(v)) for v in m.Bounds))
print(' '.join(str(v) for v in m.PDU))
)";
  const auto result = zolf::test::RunCommand("/usr/bin/python3 " + script + " " + path + " 2>&1");
  // The command merges the error output into the normal one, so a failed import shows up here. The
  // qpdf check has already counted by then, even when the rest is skipped.
  if (result.output.find("No module named 'pikepdf'") != std::string::npos) {
    GTEST_SKIP() << "pikepdf is not installed";
  }
  // The pair (10, 50) comes back as 50.0 10.0, and the long longitude comes back with nine
  // decimals. Unit indices 0, 2 and 0 read as M, SQKM and DEG.
  EXPECT_EQ(result.output,
            "/GEO /GEOGCS 4326 True True\n"
            "50.0 10.0 50.5 10.123456789\n"
            "0.0 0.0 1.0 1.0\n"
            "0.0 0.0 0.0 1.0 1.0 1.0 1.0 0.0\n"
            "M SQKM DEG\n");
}

TEST_F(GeoMeasure, BadArgumentsGiveTheNullObject) {
  const PDDoc doc = PDDocCreate();
  PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(doc, 4326);
  GeoMeasureParams params = Params(wgs84);
  params.point_count = 0;
  EXPECT_EQ(PDGeoCreateMeasureDict(doc, params), kCosNullObj);
  // The parameters are rebuilt before each change, so that a refusal comes from one bad field
  // alone.
  params = Params(nullptr);
  EXPECT_EQ(PDGeoCreateMeasureDict(doc, params), kCosNullObj);
  for (auto unit : {&GeoMeasureParams::linear_unit, &GeoMeasureParams::area_unit}) {
    params = Params(wgs84);
    params.*unit = 6;
    EXPECT_EQ(PDGeoCreateMeasureDict(doc, params), kCosNullObj);
  }
  params = Params(wgs84);
  params.angular_unit = 1;
  EXPECT_EQ(PDGeoCreateMeasureDict(doc, params), kCosNullObj);
  params = Params(wgs84);
  params.size = 64;
  EXPECT_EQ(PDGeoCreateMeasureDict(doc, params), kCosNullObj);

  const CosDoc cos = Checked(doc).cos;
  const CosDict other = With(cos, "Subtype", CosValue::Name(CosName::FromText(cos, "RL")));
  EXPECT_FALSE(GeoHasGeoMeasure(With(cos, "Measure", other)));
  // A value that is no dictionary gives false and doesn't raise.
  EXPECT_FALSE(GeoHasGeoMeasure(CosValue::Int(3)));
  PDDocRelease(doc);
}

}  // namespace
}  // namespace zolf::geo
