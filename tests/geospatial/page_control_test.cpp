/*
 * Drives the zone list of a page directly, with viewports and measures built in memory instead of
 * read from a file. The tests add zones to a PDPageGeoControl, then ask it for the zone at a
 * point, for geographic positions and for geodesic paths across the page. The last ones read the
 * coordinate-system entries of a measure and feed a zone's geography to the 3D mesh. The order in
 * which zones are added matters, because the first match answers a point.
 */
#include "geospatial/page_control.h"

#include <gtest/gtest.h>

#include "cos/objects/views.h"
#include "document/document.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "geospatial/zone_geography.h"
#include "values/geometry/fixed.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"

namespace zolf::geo {
namespace {

// Members are built in the order declared and destroyed in reverse, so engine_ exists before the
// document and outlives it.
class GeoPageControl : public testing::Test {
 protected:
  // The page goes before the document that owns it. The engine is still present here, since
  // members are destroyed after this body.
  ~GeoPageControl() override {
    PDPageRelease(page_);
    PDDocRelease(doc_);
  }

  CosDoc cos() const { return Checked(doc_).cos; }
  // An indirect dictionary with just a Type. Tests add EPSG or WKT themselves, which lets them
  // leave either out.
  CosDict System(const char* type) {
    const CosDict gcs = CosDict::New(cos(), CosKind::kIndirect);
    gcs.PutName("Type", CosName::FromText(cos(), type));
    return gcs;
  }
  // A viewport over box whose GEO measure maps (0, 0) and (1, 1) of it to g0 and g1.
  CosDict Viewport(std::vector<double> box, GeoPoint g0, GeoPoint g1, CosDict gcs = {}) {
    // Without a system of its own the viewport gets EPSG 4326.
    if (!gcs) {
      gcs = System("GEOGCS");
      gcs.Put("EPSG", CosValue::Int(4326));
    }
    const CosDict measure = CosDict::New(cos());
    measure.PutName("Subtype", CosName::FromText(cos(), "GEO"));
    measure.Put("GCS", gcs);
    measure.Put("LPTS", CosArray::NewNumbers(cos(), std::vector<double>{0, 0, 1, 1}));
    // GPTS wants latitude before longitude, while GeoPoint has longitude in x. The point {10, 40}
    // is therefore written as 40, 10.
    measure.Put("GPTS", CosArray::NewNumbers(cos(), std::vector<double>{g0.y, g0.x, g1.y, g1.x}));
    const CosDict vp = CosDict::New(cos());
    vp.Put("BBox", CosArray::NewNumbers(cos(), box));
    vp.Put("Measure", measure);
    return vp;
  }

  test::TestEngine engine_;
  PDDoc doc_ = PDDocCreate();
  PDPage page_ = PDDocCreatePage(doc_, -1, {0, 792, 612, 0});
};

TEST_F(GeoPageControl, ZonesInOrderAndTheirQueries) {
  PDPageGeoControl control;
  const CosDict v1 = Viewport({0, 0, 400, 400}, {0, 0}, {4, 4});
  const CosDict v2 = Viewport({100, 100, 300, 200}, {10, 40}, {12, 41});
  // The page's VP array is added from its last element: V2 is asked first.
  EXPECT_TRUE(control.AddViewportZone(page_, v2));
  EXPECT_TRUE(control.AddViewportZone(page_, v1));
  EXPECT_FALSE(control.AddViewportZone(
      page_, Viewport({0, 0, 1, 1, 1}, {0, 0}, {1, 1})));  // five numbers: no zone
  ASSERT_EQ(control.zones().size(), 2u);
  // (200, 150) lies in both boxes and V2 answers because it was added first. (50, 50) lies in V1
  // alone, (500, 50) in neither.
  EXPECT_EQ(control.ZoneAtPoint({200, 150}), v2.handle());
  EXPECT_EQ(control.ZoneAtPoint({50, 50}), v1.handle());
  EXPECT_EQ(control.ZoneAtPoint({500, 50}), kCosNullObj);
  EXPECT_EQ(control.IndexOf(v1), 1);
  EXPECT_EQ(control.Zone(0), v2.handle());
  // An index past the last zone gives the null object, as does the measure of a dictionary that
  // was not added as a zone.
  EXPECT_EQ(control.Zone(2), kCosNullObj);
  EXPECT_EQ(control.MeasureOf(v2), v2.FindDict("Measure").handle());
  EXPECT_EQ(control.MeasureOf(System("GEOGCS")), kCosNullObj);
  const auto corners = control.CornersOf(v2);
  ASSERT_TRUE(corners);
  // Corner 2 is the one opposite the origin of the box: right and top.
  EXPECT_DOUBLE_EQ((*corners)[2].x, 300);
  EXPECT_DOUBLE_EQ((*corners)[2].y, 200);

  // With no target system the answer is in the zone's own. The point is half way across V2 in both
  // directions: 10 + 0.5 * 2 = 11 and 40 + 0.5 * 1 = 40.5.
  const GeoPoint g = control.PagePointToGeo(doc_, nullptr, {200, 150});
  EXPECT_NEAR(g.x, 11, 1e-9);
  EXPECT_NEAR(g.y, 40.5, 1e-9);
  const GeoPoint wgs = control.PagePointToGeo(doc_, GeoDefaultGeographicCS(doc_), {200, 150});
  EXPECT_NEAR(wgs.x, 11, 1e-9);
  // Outside the zones the answer is (0, 0), which is also a real position, so ZoneAtPoint is the
  // way to tell the two apart.
  const GeoPoint none = control.PagePointToGeo(doc_, nullptr, {500, 50});
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST_F(GeoPageControl, GeodesicPathWithinAZoneElseStraight) {
  PDPageGeoControl control;
  control.AddViewportZone(page_, Viewport({100, 100, 300, 200}, {10, 40}, {12, 41}));
  control.AddViewportZone(page_, Viewport({400, 100, 500, 200}, {0, 0}, {1, 1}));
  const KSFixedPoint a{KSFixedFromInt(110), KSFixedFromInt(110)};
  const KSFixedPoint b{KSFixedFromInt(290), KSFixedFromInt(190)};
  // The size of the vector sets how many points the path gets, both ends included.
  std::vector<KSFixedPoint> out(5);
  control.GeodesicPagePath(doc_, a, b, out);
  // The ends pass through degrees and back to fixed-point numbers, hence a tolerance instead of
  // equality.
  EXPECT_NEAR(KSFixedToDouble(out[0].h), 110, 1e-3);
  EXPECT_NEAR(KSFixedToDouble(out[4].v), 190, 1e-3);
  EXPECT_GT(out[2].h, a.h);
  EXPECT_LT(out[2].h, b.h);

  const KSFixedPoint elsewhere{KSFixedFromInt(450), KSFixedFromInt(150)};
  // The ends lie in different zones, so no single geography joins them. The fallback writes the
  // first point once and the second into the other four, copied exactly.
  control.GeodesicPagePath(doc_, a, elsewhere, out);
  EXPECT_EQ(out[0].h, a.h);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].h, elsewhere.h);
}

// A geodesic of one point, or of two in a projected zone, has nothing between its ends: the path
// is its end points, not the page image of the origin.
TEST_F(GeoPageControl, ShortGeodesicPathsKeepTheirEnds) {
  PDPageGeoControl control;
  control.AddViewportZone(page_, Viewport({100, 100, 300, 200}, {10, 40}, {12, 41}));
  const CosDict utm = System("PROJCS");
  utm.Put("EPSG", CosValue::Int(32633));
  control.AddViewportZone(page_, Viewport({400, 100, 600, 200}, {15, 40}, {16, 41}, utm));
  // With one point, front and back are the same element and must be a. With more, the last must be
  // b.
  const auto ends = [&](KSFixedPoint a, KSFixedPoint b, size_t count) {
    std::vector<KSFixedPoint> out(count);
    control.GeodesicPagePath(doc_, a, b, out);
    EXPECT_NEAR(KSFixedToDouble(out[0].h), KSFixedToDouble(a.h), 1e-3);
    EXPECT_NEAR(KSFixedToDouble(out[0].v), KSFixedToDouble(a.v), 1e-3);
    EXPECT_NEAR(KSFixedToDouble(out.back().h), KSFixedToDouble(count > 1 ? b.h : a.h), 1e-3);
    EXPECT_NEAR(KSFixedToDouble(out.back().v), KSFixedToDouble(count > 1 ? b.v : a.v), 1e-3);
  };
  const KSFixedPoint a{KSFixedFromInt(110), KSFixedFromInt(110)};
  const KSFixedPoint b{KSFixedFromInt(290), KSFixedFromInt(190)};
  // GeodesicLine leaves a span of one untouched, and a projected system also one of two, so the
  // control has to supply these ends itself.
  ends(a, b, 1);
  const KSFixedPoint c{KSFixedFromInt(410), KSFixedFromInt(110)};
  const KSFixedPoint d{KSFixedFromInt(590), KSFixedFromInt(190)};
  ends(c, d, 2);
  ends(c, d, 1);
}

TEST_F(GeoPageControl, CoordinateSystemEntries) {
  // Wraps a system into a measure that has a GCS and no DCS. The flag passed on below chooses
  // between them: true reads GCS, false DCS.
  const auto measure_of = [&](CosDict gcs) {
    const CosDict measure = CosDict::New(cos());
    measure.Put("GCS", gcs);
    return measure.handle();
  };
  CosDict gcs = System("GEOGCS");
  gcs.Put("EPSG", CosValue::Int(4326));
  auto info = GeoZoneCSInfoOf(measure_of(gcs), true);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->epsg, 4326);
  EXPECT_FALSE(info->wkt);
  EXPECT_FALSE(GeoZoneCSInfoOf(measure_of(gcs), false));  // no DCS
  // Code and text may stand side by side, and both are reported.
  gcs.Put("WKT", CosValue::NewString(cos(), "GEOGCS[]"));
  info = GeoZoneCSInfoOf(measure_of(gcs), true);
  ASSERT_TRUE(info && info->wkt);
  EXPECT_EQ(*info->wkt, "GEOGCS[]");
  // A real number is no valid code even when its value is whole, and the WKT beside it does not
  // rescue the entry.
  gcs.Put("EPSG", CosValue::Real(4326));
  EXPECT_FALSE(GeoZoneCSInfoOf(measure_of(gcs), true));
  EXPECT_FALSE(GeoZoneCSInfoOf(measure_of(System("GEOGCS")), true));  // neither
  // Code present but no Type: the entry is refused.
  const CosDict untyped = CosDict::New(cos(), CosKind::kIndirect);
  untyped.Put("EPSG", CosValue::Int(4326));
  EXPECT_FALSE(GeoZoneCSInfoOf(measure_of(untyped), true));

  // The type query looks at Type alone, so the real-valued EPSG that spoiled the info above does
  // not matter. Type has to be a name, and a string with the same letters fails.
  EXPECT_TRUE(GeoZoneCSTypeOf(measure_of(gcs), true));
  const CosDict string_type = CosDict::New(cos(), CosKind::kIndirect);
  string_type.Put("Type", CosValue::NewString(cos(), "GEOGCS"));
  EXPECT_FALSE(GeoZoneCSTypeOf(measure_of(string_type), true));
}

TEST_F(GeoPageControl, ZonesMeshedThroughTheirGeography) {
  PDPageGeoControl control;
  const CosDict vp = Viewport({100, 100, 300, 200}, {10, 40}, {12, 41});
  control.AddViewportZone(page_, vp);
  // An image zone has no BBox: its rectangle spans its corners.
  const CosDict image = Viewport({100, 100, 300, 200}, {10, 40}, {12, 41});
  image.Remove("BBox");
  // The matrix turns the unit square by a quarter: (0, 0) goes to (400, 100), (1, 0) to (400,
  // 150), (0, 1) to (350, 100) and (1, 1) to (350, 150). The rectangle is the span of these four.
  control.AddZone(page_, image, GeoZoneKind::kImage, {0, 50, -50, 0, 400, 100});
  const auto rect = GeoZoneRect(control, image);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->left, KSFixedFromInt(350));
  EXPECT_EQ(rect->right, KSFixedFromInt(400));
  EXPECT_EQ(rect->bottom, KSFixedFromInt(100));
  EXPECT_EQ(rect->top, KSFixedFromInt(150));
  EXPECT_TRUE(GeoZoneUsable(control, vp));
  EXPECT_FALSE(GeoZoneRect(control, CosDict::New(cos(), CosKind::kIndirect)));
  // Left equals right, so the zone has no width and cannot be used.
  const CosDict flat = Viewport({100, 100, 100, 200}, {10, 40}, {12, 41});
  control.AddViewportZone(page_, flat);
  EXPECT_FALSE(GeoZoneUsable(control, flat));

  const GeoZoneSystems systems = GeoZoneSystemsOf(doc_, control, vp);
  ASSERT_NE(systems.zone, nullptr);
  EXPECT_EQ(systems.zone->epsg(), 4326u);
  // Both zones name code 4326 and get the same shared system, so comparing pointers is enough.
  EXPECT_EQ(GeoZoneSystemsOf(doc_, control, image).zone, systems.zone);

  GeoPageZoneGeography geography(control, doc_, systems.zone);
  PD3DGeoZoneContext context;
  context.doc = doc_;
  context.page = page_;
  // The context keeps a pointer to geography, which must stay alive through the mesh calls below.
  context.zone_system = &geography;
  PD3DGeoMesh mesh;
  ASSERT_TRUE(PD3DGeoMeshInit(mesh, context, vp, *GeoZoneRect(control, vp)));
  EXPECT_NEAR(mesh.bound_min_lon, 10, 1e-9);
  EXPECT_NEAR(mesh.bound_max_lon, 12, 1e-9);
  EXPECT_NEAR(mesh.bound_min_lat, 40, 1e-9);
  EXPECT_NEAR(mesh.bound_max_lat, 41, 1e-9);
  ASSERT_TRUE(PD3DGeoMeshRefine(mesh, context, 100));
  for (const auto& p : mesh.points) {
    // Points whose position has not been worked out yet hold no longitude or latitude to compare.
    if (!p->geo_set) continue;
    // 200 points span 2 degrees of longitude and 100 points 1 degree of latitude, so both run at a
    // hundredth of a degree per point: x = 150 gives 10.5.
    EXPECT_NEAR(p->longitude, 10 + (KSFixedToDouble(p->x) - 100) / 100, 1e-6);
    EXPECT_NEAR(p->latitude, 40 + (KSFixedToDouble(p->y) - 100) / 100, 1e-6);
  }
}

}  // namespace
}  // namespace zolf::geo
