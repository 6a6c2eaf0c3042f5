#include "geospatial/measure_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cos/objects/views.h"
#include "document/document.h"
#include "geospatial/registry.h"
#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "zolf/cos_doc.h"

namespace zolf::geo {
namespace {

class GeoZoneFit : public testing::Test {
 protected:
  ~GeoZoneFit() override { PDDocRelease(doc_); }

  // A measure with LPTS and GPTS (latitude first) and, when given, Bounds.
  CosObj Measure(std::vector<double> lpts, std::vector<double> gpts,
                 std::vector<double> bounds = {}) {
    const CosDoc cos = Checked(doc_).cos;
    const CosDict m = CosDict::New(cos);
    m.Put("LPTS", CosArray::NewNumbers(cos, lpts));
    m.Put("GPTS", CosArray::NewNumbers(cos, gpts));
    if (!bounds.empty()) m.Put("Bounds", CosArray::NewNumbers(cos, bounds));
    return m;
  }
  // An image-like source whose Measure is m.
  CosObj Source(CosObj m) {
    const CosDict source = CosDict::New(Checked(doc_).cos);
    source.Put("Measure", CosValue(m));
    return source;
  }

  test::TestEngine engine_;
  PDDoc doc_ = PDDocCreate();
};

TEST_F(GeoZoneFit, MatricesInvertAndTransform) {
  const GeoMatrix m = {2, 1, -1, 3, 5, 7};
  const GeoMatrix inverse = GeoInvertMatrix(m);
  const GeoPoint p = GeoTransformPoint(inverse, GeoTransformPoint(m, {3, -4}));
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, -4, 1e-12);
  EXPECT_EQ(GeoInvertMatrix({1, 2, 2, 4, 9, 9}), kGeoIdentity);
  std::vector<GeoPoint> points = {{1, 0}, {0, 1}};
  GeoTransformPoints(points, m);
  EXPECT_DOUBLE_EQ(points[0].x, 7);
  EXPECT_DOUBLE_EQ(points[1].y, 10);
}

TEST_F(GeoZoneFit, TwoPairsGiveASimilarity) {
  const PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(doc_, 4326);
  ASSERT_NE(wgs84, nullptr);
  // Page direction -45 degrees, geographic 170: a turn of 215 degrees.
  const double a = 170 * std::numbers::pi / 180;
  const GeoPoint g0{10, 20};
  const GeoPoint g1{10 + 3 * std::cos(a), 20 + 3 * std::sin(a)};
  const GeoMatrix zone = {100, 0, 0, 100, 50, 50};
  const GeoMatrix fit =
      GeoComputeRegistration(wgs84, Measure({0, 0, 1, -1}, {g0.y, g0.x, g1.y, g1.x}), zone);
  const GeoPoint p1 = GeoTransformPoint(fit, GeoTransformPoint(zone, {1, -1}));
  EXPECT_NEAR(p1.x, g1.x, 1e-9);
  EXPECT_NEAR(p1.y, g1.y, 1e-9);
  const GeoPoint p0 = GeoTransformPoint(fit, {50, 50});
  EXPECT_NEAR(p0.x, g0.x, 1e-9);
  EXPECT_NEAR(p0.y, g0.y, 1e-9);
  EXPECT_DOUBLE_EQ(fit[0], fit[3]);
  EXPECT_DOUBLE_EQ(fit[1], -fit[2]);
}

TEST_F(GeoZoneFit, ThreeOrMorePairsGiveTheBestAffineFit) {
  const PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(doc_, 4326);
  const GeoMatrix truth = {0.5, 0.1, -0.2, 0.4, 10, 40};
  std::vector<double> lpts, gpts;
  for (const GeoPoint l : {GeoPoint{0, 0}, GeoPoint{1, 0.2}, GeoPoint{0.3, 1}, GeoPoint{1, 1}}) {
    const GeoPoint g = GeoTransformPoint(truth, l);
    lpts.insert(lpts.end(), {l.x, l.y});
    gpts.insert(gpts.end(), {g.y, g.x});
  }
  const GeoMatrix fit = GeoComputeRegistration(wgs84, Measure(lpts, gpts), kGeoIdentity);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(fit[i], truth[i], 1e-9) << i;

  // Points on one horizontal line: every triple is skipped.
  EXPECT_EQ(GeoComputeRegistration(
                wgs84, Measure({0, 0.5, 0.2, 0.5, 0.6, 0.5, 1, 0.5}, {1, 1, 2, 2, 3, 3, 4, 4}),
                kGeoIdentity),
            kGeoIdentity);
  // No system or too few pairs: the identity.
  EXPECT_EQ(GeoComputeRegistration(nullptr, Measure(lpts, gpts), kGeoIdentity), kGeoIdentity);
  EXPECT_EQ(GeoComputeRegistration(wgs84, Measure({0, 0}, {1, 1}), kGeoIdentity), kGeoIdentity);
}

TEST_F(GeoZoneFit, PointsThatAreNoNumbersAreRefused) {
  const PDGeographicCS* wgs84 = PDGeoGetGeographicCSFromEPSG(doc_, 4326);
  // A GPTS shorter than LPTS, or holding a name, is no fit to fall back from: it is an error.
  EXPECT_RAISES(kErrExpectedNumber,
                GeoComputeRegistration(wgs84, Measure({0, 0, 1, 1}, {1, 1, 2}), kGeoIdentity));
  const CosObj measure = Measure({0, 0, 1, 1}, {1, 1, 2, 2});
  CosValue(measure).AsDict().FindArray("GPTS").Put(3, CosValue::Name(atoms::Type));
  EXPECT_RAISES(kErrExpectedNumber, GeoComputeRegistration(wgs84, measure, kGeoIdentity));
}

TEST_F(GeoZoneFit, BoundsPolygonsAndHitTests) {
  // The unit square, not closed: four points and an appended close, but no path.
  std::vector<GeoBoundsNode> nodes = GeoBoundsPolygon(Measure({}, {}, {0, 0, 0, 1, 1, 1, 1, 0}));
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0].op, 0);
  EXPECT_EQ(nodes[3].op, 1);
  EXPECT_EQ(nodes[4].op, 3);
  EXPECT_EQ(nodes[4].x, 0);
  const GeoMatrix zone = {200, 0, 0, 100, 100, 100};
  std::vector<PDGeoMeasureZone> zones;
  zones.emplace_back(nullptr, Source(Measure({}, {}, {0, 0, 0, 1, 1, 1, 1, 0})),
                     GeoZoneKind::kImage, zone);
  EXPECT_FALSE(zones[0].bounds);
  EXPECT_DOUBLE_EQ(zones[0].corners[2].x, 300);
  EXPECT_DOUBLE_EQ(zones[0].corners[1].y, 200);
  EXPECT_TRUE(GeoZoneContainsPoint(zones, 0, {100 + 200 * 1.004, 150}));
  EXPECT_FALSE(GeoZoneContainsPoint(zones, 0, {100 + 200 * 1.006, 150}));
  EXPECT_FALSE(GeoZoneContainsPoint(zones, 1, {150, 150}));
  EXPECT_FALSE(GeoZoneContainsPoint(zones, -1, {150, 150}));

  // Already closed: five points, the last one closes.
  const std::vector<double> inner = {0.1, 0.1, 0.1, 0.9, 0.9, 0.9, 0.9, 0.1, 0.1, 0.1};
  nodes = GeoBoundsPolygon(Measure({}, {}, inner));
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[4].op, 3);
  zones.emplace_back(nullptr, Source(Measure({}, {}, inner)), GeoZoneKind::kImage, zone);
  ASSERT_TRUE(zones[1].bounds);
  EXPECT_TRUE(GeoZoneContainsPoint(zones, 1, {200, 150}));
  EXPECT_FALSE(GeoZoneContainsPoint(zones, 1, {105, 105}));  // in the square, out of the polygon
  EXPECT_EQ(zones[1].page_to_cs, kGeoIdentity);              // no GCS
  EXPECT_TRUE(GeoBoundsPolygon(Measure({}, {}, {})).empty());
  // A number beyond the range of a float is refused, not read as an infinity.
  EXPECT_RAISES(kErrNumberOutOfRange, GeoBoundsPolygon(Measure({}, {}, {0, 0, 1e39, 1, 1, 1})));
}

}  // namespace
}  // namespace zolf::geo
