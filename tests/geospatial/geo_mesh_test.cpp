/*
 * Tests the mesh that lays a page over the earth, from single points up to the refined whole.
 * Affine zones give each page point a position that can be worked out by hand, and holes in them
 * stand for places without one; a context without a zone uses the synthetic patch instead.
 * Initialisation lays nine linked points and finds the bounds, and refinement then splits edges
 * until they fit a tolerance derived from those bounds. The later tests therefore depend on the
 * point numbering and on the falling order of neighbour angles that the earlier ones establish.
 */
#include "geospatial/geo_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/failing_allocator.h"
#include "support/library.h"
#include "values/geometry/fixed.h"

namespace zolf::geo {
namespace {

// Page coordinates are fixed-point with 65536 units to a point, so Fx(0.5) is 32768. The cast
// drops any finer fraction.
constexpr KSFixed Fx(double points) { return static_cast<KSFixed>(points * 65536); }

// Page coordinates run upwards, so top is the larger y: Rect(0, 100, 100, 0) is a square of 100
// points with its origin at the bottom left.
KSFixedRect Rect(double left, double top, double right, double bottom) {
  return {Fx(left), Fx(top), Fx(right), Fx(bottom)};
}

// A zone whose geography is an affine map of the page, with holes where the map gives (0, 0).
class AffineZone final : public GeoZoneGeography {
 public:
  AffineZone(double lon0, double lon_per_point, double lat0, double lat_per_point)
      : lon0_(lon0), dlon_(lon_per_point), lat0_(lat0), dlat_(lat_per_point) {}
  GeoPosition PagePointToGeo(double x, double y) override {
    ++calls;
    // (0, 0) is how a geography says that it has no position here. The test zones lie far from
    // that place, so a real result is not mistaken for a hole.
    if (hole && hole(x, y)) return {0, 0};
    double lon = lon0_ + dlon_ * x;
    // Folds longitudes past the date line back into range: 170 + 0.2 * 100 is 190 and becomes
    // -170.
    if (wrap && lon > 180) lon -= 360;
    return {lon, lat0_ + dlat_ * y};
  }
  std::function<bool(double, double)> hole;
  bool wrap = false;
  int calls = 0;

 private:
  double lon0_, dlon_, lat0_, dlat_;
};

// With no zone given, positions come from the synthetic patch, whose longitude depends on the page
// number.
PD3DGeoZoneContext Context(int page, GeoZoneGeography* zone = nullptr) {
  PD3DGeoZoneContext context;
  context.page_number = page;
  context.zone_system = zone;
  context.crop_box = Rect(0, 100, 100, 0);
  return context;
}

// A point that belongs to no mesh, for testing the neighbour list by itself.
PD3DGeoMeshPointEntry Point(KSFixed x, KSFixed y) {
  PD3DGeoMeshPointEntry p;
  p.x = x;
  p.y = y;
  return p;
}

PD3DAltitudeConnectionEntry Entry(int32_t id, double angle, bool boundary = false) {
  return {.neighbour = id,
          .altitude_here = 0,
          .altitude_there = 0,
          .angle = angle,
          .boundary = boundary};
}

// Keeps the order of the list, since that order is what the tests compare.
std::vector<int32_t> Ids(const PD3DGeoMeshPointEntry& p) {
  std::vector<int32_t> ids;
  for (const auto& e : p.neighbours) ids.push_back(e.neighbour);
  return ids;
}

TEST(GeoMeshPoints, IdsNeighbourOrderAndNextNeighbour) {
  PD3DGeoMesh mesh;
  for (const GeoPosition& corner : mesh.corners) {
    EXPECT_EQ(corner.longitude, kGeoUnset);
    EXPECT_EQ(corner.latitude, kGeoUnset);
  }
  // Ids start at 1 and follow the order of insertion, which leaves 0 free to mean no point.
  // Looking up 0 or an id not yet given out yields null.
  EXPECT_EQ(mesh.AddPoint(0, 0), 1);
  EXPECT_EQ(mesh.AddPoint(5, 5), 2);
  EXPECT_EQ(mesh.Point(2)->id, 2);
  EXPECT_EQ(mesh.Point(3), nullptr);
  EXPECT_EQ(mesh.Point(0), nullptr);

  PD3DGeoMeshPointEntry p = Point(0, 0);
  GeoAddNeighbour(p, Entry(1, 0.5));
  GeoAddNeighbour(p, Entry(2, 0.5));
  GeoAddNeighbour(p, Entry(3, 2.0));
  GeoAddNeighbour(p, Entry(4, -1.0));
  // The list falls by angle. Entries 1 and 2 share 0.5 and stay in the order they were added.
  EXPECT_EQ(Ids(p), (std::vector<int32_t>{3, 1, 2, 4}));

  auto next = GeoNextNeighbourAfter(p, 4);  // the last wraps to the first
  ASSERT_TRUE(next);
  EXPECT_EQ(next->entry->neighbour, 3);
  // From -1.0 the walk goes on clockwise past the seam to 2.0. Adding a full turn keeps the gap
  // positive: -1.0 + 6.283 - 2.0 is about 3.283.
  EXPECT_DOUBLE_EQ(next->gap, -1.0 + 2 * M_PI - 2.0);
  next = GeoNextNeighbourAfter(p, 3);
  EXPECT_DOUBLE_EQ(next->gap, 1.5);
  EXPECT_FALSE(GeoNextNeighbourAfter(p, 9));
  PD3DGeoMeshPointEntry single = Point(0, 0);
  GeoAddNeighbour(single, Entry(1, 0));
  // A single neighbour has no next one; without this case it would be returned as its own
  // successor, a full turn away.
  EXPECT_FALSE(GeoNextNeighbourAfter(single, 1));

  // Two coinciding points have no direction, and 0 is the agreed answer.
  EXPECT_DOUBLE_EQ(GeoDirection(0, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(GeoDirection(0, 0, Fx(1), Fx(1)), M_PI / 4);
}

// Points, their neighbours and the mesh itself come from the host's memory procedures.
TEST(GeoMeshPoints, RecordsComeFromTheHostsMemory) {
  test::FailingAllocator allocator;
  const ZolfMemProcs procs = allocator.procs();
  ZolfInitData data = test::InitDataWithMemory(procs);
  test::RestartLibrary(data);
  {
    // The mesh lives in an inner scope so that it is gone before the library stops and the blocks
    // still live are counted.
    const long before = allocator.requests();
    const auto mesh = std::make_unique<PD3DGeoMesh>();
    for (int32_t i = 0; i < 10000; ++i) {
      const int32_t id = mesh->AddPoint(Fx(i), 0);
      GeoAddNeighbour(*mesh->Point(id), Entry(id + 1, 0));
    }
    // Just a lower bound: it shows that the host's procedures are used, and leaves open how many
    // records share one block.
    EXPECT_GE(allocator.requests() - before, 10);
  }
  test::StopLibrary();
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(GeoMeshPoints, ReplaceNeighbour) {
  PD3DGeoMeshPointEntry p = Point(0, 0);
  GeoAddNeighbour(p, Entry(1, 3.0));
  GeoAddNeighbour(p, Entry(2, 0.0));
  GeoAddNeighbour(p, Entry(3, -3.0));
  // Same angle: overwritten whatever the rule says.
  EXPECT_TRUE(GeoReplaceNeighbour(p, 2, Entry(7, 0.0)));
  EXPECT_EQ(Ids(p), (std::vector<int32_t>{1, 7, 3}));
  // An id that is not in the list cannot be replaced, and nothing is added in its stead.
  EXPECT_FALSE(GeoReplaceNeighbour(p, 9, Entry(8, 0.0)));
  // A small turn stays in place.
  EXPECT_TRUE(GeoReplaceNeighbour(p, 7, Entry(2, 0.1)));
  EXPECT_EQ(Ids(p), (std::vector<int32_t>{1, 2, 3}));
  // A turn past the neighbour before it breaks the order.
  EXPECT_FALSE(GeoReplaceNeighbour(p, 2, Entry(2, 3.05)));
  // Over the seam: -3 becomes 3.1, re-sorted to the front.
  PD3DGeoMeshPointEntry q = Point(0, 0);
  GeoAddNeighbour(q, Entry(1, 1.0, true));
  GeoAddNeighbour(q, Entry(2, -1.0));
  GeoAddNeighbour(q, Entry(3, -3.0, true));
  // From -3.0 to 3.1 looks like a turn of 6.1, but across the seam it is only about 0.18, so it is
  // accepted. The entry must then move from the last place to the first, or the list would no
  // longer fall by angle.
  EXPECT_TRUE(GeoReplaceNeighbour(q, 3, Entry(3, 3.1, true)));
  EXPECT_EQ(Ids(q), (std::vector<int32_t>{3, 1, 2}));
}

TEST(GeoZone, SyntheticPositionsQuadrantAndEcef) {
  const PD3DGeoZoneContext page0 = Context(0);
  const KSFixedRect r = Rect(0, 100, 100, 0);
  // The coordinates are passed as variables because the call may move them inward while it
  // searches for a position.
  KSFixed x = 0, y = 0;
  GeoPointResult g = PD3DGeoZonePointToGeo(page0, r, x, y, true, false, true);
  EXPECT_NEAR(g.position.longitude, -0.0045, 1e-12);
  EXPECT_NEAR(g.position.latitude, -0.0045, 1e-12);
  EXPECT_TRUE(g.found_here && g.found);
  x = y = Fx(100);
  g = PD3DGeoZonePointToGeo(Context(1), r, x, y, true, true, false);
  // Each page has its own patch, 0.009 degrees further east than the one before, so the right edge
  // of page 1 lies at 0.0135.
  EXPECT_NEAR(g.position.longitude, 0.0045 + 0.009, 1e-12);
  EXPECT_NEAR(g.position.latitude, 0.0045, 1e-12);

  // A rectangle without height cannot be divided into quadrants, and a point outside the rectangle
  // lies in none.
  EXPECT_FALSE(PD3DGeoRectQuadrant(Rect(0, 0, 10, 0), 0, 0));
  EXPECT_FALSE(PD3DGeoRectQuadrant(r, Fx(101), 0));
  // A point on both centre lines counts as upper and right, so every point of the rectangle has
  // exactly one quadrant.
  auto q = PD3DGeoRectQuadrant(r, Fx(50), Fx(50));
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->upper);
  EXPECT_FALSE(q->left);
  q = PD3DGeoRectQuadrant(r, Fx(49), Fx(49));
  EXPECT_TRUE(q->left && !q->upper);

  const double offset[3] = {1, 2, 3};
  double out[3];
  PD3DGeoGeodeticToECEF(0, 0, 0, offset, out);
  // The offset is added to the earth-centred result: the equatorial radius 6378137 plus 1 in x.
  // The other two components are the bare offset, as latitude and longitude are 0.
  EXPECT_DOUBLE_EQ(out[0], 6378138.0);
  EXPECT_DOUBLE_EQ(out[1], 2);
  EXPECT_DOUBLE_EQ(out[2], 3);
  const double zero[3] = {0, 0, 0};
  // Height comes first and latitude second, so this is a point 10 metres above the north pole.
  // Swapping the two would not show in the call above, where both are 0.
  PD3DGeoGeodeticToECEF(10, 90, 0, zero, out);
  EXPECT_NEAR(out[2], 6356752.314245 + 10, 1e-3);  // the polar radius
}

TEST(GeoZone, SearchMovesInwardFromAHole) {
  AffineZone zone(10, 0.01, 40, 0.01);
  zone.hole = [](double x, double) { return x < 3.5; };
  const PD3DGeoZoneContext context = Context(0, &zone);
  const KSFixedRect r = Rect(0, 100, 100, 0);
  KSFixed x = 0, y = Fx(50);
  GeoPointResult g = PD3DGeoZonePointToGeo(context, r, x, y, true, true, true);
  EXPECT_FALSE(g.found_here);
  EXPECT_TRUE(g.found);
  // The search goes inward from the left edge, and 4 is the first whole point past the hole, which
  // ends at 3.5. The caller's x is changed to match, so that page point and position still belong
  // together: 10 + 0.01 * 4 is 10.04.
  EXPECT_EQ(x, Fx(4));
  EXPECT_NEAR(g.position.longitude, 10.04, 1e-9);
  // Without search, a (0, 0) result is accepted.
  x = 0;
  g = PD3DGeoZonePointToGeo(context, r, x, y, false, true, true);
  EXPECT_TRUE(g.found_here && g.position.IsZero());
  // Nothing inward either: both flags clear.
  zone.hole = [](double, double) { return true; };
  // The start must be set again, since a search may have changed x.
  x = 0;
  g = PD3DGeoZonePointToGeo(context, r, x, y, true, true, true);
  EXPECT_FALSE(g.found_here || g.found);
  EXPECT_TRUE(g.position.IsZero());
}

TEST(GeoMeshBuild, WholePageIsNinePointsOnTheSyntheticPatch) {
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context = Context(3);
  ASSERT_TRUE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
  // Point 1 is the centre, 2 to 5 are the corners, and 6 to 9 are the midpoints of the top, right,
  // bottom and left sides.
  ASSERT_EQ(mesh.points.size(), 9u);
  EXPECT_EQ(mesh.samples.size(), 9u);
  EXPECT_EQ(mesh.step_x, Fx(1));
  // Page 3 is shifted by 3 * 0.009 = 0.027, so its patch runs from 0.0225 to 0.0315. The latitudes
  // do not depend on the page.
  EXPECT_NEAR(mesh.bound_min_lon, 0.0225, 1e-12);
  EXPECT_NEAR(mesh.bound_max_lon, 0.0315, 1e-12);
  EXPECT_NEAR(mesh.bound_min_lat, -0.0045, 1e-12);
  EXPECT_NEAR(mesh.bound_max_lat, 0.0045, 1e-12);
  EXPECT_TRUE(mesh.extent_valid);
  EXPECT_FALSE(mesh.date_line);
  // The neighbour table, each list in clockwise order of direction.
  EXPECT_EQ(Ids(*mesh.Point(1)), (std::vector<int32_t>{9, 6, 7, 8}));
  EXPECT_EQ(Ids(*mesh.Point(6)), (std::vector<int32_t>{2, 3, 7, 1, 9}));
  EXPECT_EQ(Ids(*mesh.Point(2)), (std::vector<int32_t>{6, 9}));
  // The edge from 6 to 3 runs along the top side of the page and has a triangle on one side only;
  // the one from 6 to 7 lies inside and has two.
  EXPECT_TRUE(GeoFindNeighbour(*mesh.Point(6), 3)->boundary);
  EXPECT_FALSE(GeoFindNeighbour(*mesh.Point(6), 7)->boundary);
  EXPECT_EQ(mesh.Point(8)->x, Fx(50));
  EXPECT_EQ(mesh.Point(7)->y, Fx(50));
  // The tolerance is an eighth of the patch: the centre's edges are split.
  EXPECT_NEAR(GeoRefineTolerance(mesh, 100), 0.009 * 0.125, 1e-12);
  EXPECT_TRUE(PD3DGeoMeshRefine(mesh, context, 100));
  EXPECT_GT(mesh.points.size(), 9u);
  for (const auto& p : mesh.points) {
    // A pending point still waits for a position from its parents, so it has nothing to compare
    // with the bounds.
    if (p->pending) continue;
    ASSERT_TRUE(p->geo_set);
    EXPECT_GE(p->longitude, mesh.bound_min_lon);
    EXPECT_LE(p->longitude, mesh.bound_max_lon);
    EXPECT_GE(p->latitude, -0.0045);
    EXPECT_LE(p->latitude, 0.0045);
  }
}

TEST(GeoMeshBuild, ZoneBoundsCornerRepairAndDateLine) {
  // Two degrees by two over a 100-point square.
  AffineZone zone(10, 0.02, 40, 0.02);
  zone.hole = [](double x, double y) { return x == 0 && y == 100; };  // the top-left corner
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context = Context(0, &zone);
  ASSERT_TRUE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
  // The corner in the hole would have given longitude 10 and latitude 42. Both must survive its
  // loss, or the mesh would not reach the edges of the zone.
  EXPECT_NEAR(mesh.extent_min_lon, 10.0, 1e-9);
  EXPECT_NEAR(mesh.extent_max_lat, 42.0, 1e-9);
  EXPECT_NEAR(mesh.bound_min_lon, 10.0, 1e-9);
  EXPECT_NEAR(mesh.bound_max_lon, 12.0, 1e-9);
  EXPECT_NEAR(mesh.bound_min_lat, 40.0, 1e-9);
  EXPECT_NEAR(mesh.bound_max_lat, 42.0, 1e-9);
  // An eighth of the two-degree span at 100, in inverse proportion to the last argument: 400 gives
  // a quarter of that and 25 four times as much. 1000 gives no more than 400 does, and 0 counts as
  // 100.
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 100), 0.25);
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 400), 0.0625);
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 25), 1.0);
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 1000), 0.0625);
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 0), 0.25);

  // Across the date line from 170 to -170 (wrapped), up to latitude 60.
  AffineZone wide(170, 0.2, 40, 0.2);
  wide.wrap = true;
  PD3DGeoMesh crossing;
  PD3DGeoZoneContext context2 = Context(0, &wide);
  ASSERT_TRUE(PD3DGeoMeshInit(crossing, context2, CosNewNull(), Rect(0, 100, 100, 0)));
  EXPECT_TRUE(crossing.date_line);
  EXPECT_TRUE(crossing.north_pole);
  EXPECT_FALSE(crossing.south_pole);
  // Once the date line is crossed, the smallest and largest longitudes no longer enclose the zone,
  // so the bounds open to the full circle. With the pole flag set, the upper latitude goes to 90
  // although the zone itself ends at 60.
  EXPECT_EQ(crossing.bound_min_lon, -180);
  EXPECT_EQ(crossing.bound_max_lon, 180);
  EXPECT_EQ(crossing.bound_max_lat, 90);
}

TEST(GeoMeshBuild, FailuresClearTheMesh) {
  AffineZone zone(10, 0.02, 40, 0.02);
  zone.hole = [](double, double) { return true; };
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context = Context(0, &zone);
  EXPECT_FALSE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
  // A failed initialisation leaves no points behind, so a caller cannot go on with half a mesh.
  EXPECT_TRUE(mesh.points.empty());
  EXPECT_TRUE(mesh.samples.empty());
  // A degenerate rectangle has no quadrants.
  PD3DGeoMesh flat;
  PD3DGeoZoneContext context2 = Context(0);
  EXPECT_FALSE(PD3DGeoMeshInit(flat, context2, CosNewNull(), Rect(0, 50, 100, 50)));
  PD3DGeoMesh empty;
  // Refining needs an initialised mesh; one without points is refused.
  EXPECT_FALSE(PD3DGeoMeshRefine(empty, context2, 100));
}

TEST(GeoMeshRefine, TolerancesOfWideAndHugeZones) {
  PD3DGeoMesh mesh;
  // The tolerance is worked out from the bounds and extents alone, so they are set by hand and no
  // points are needed.
  mesh.bound_min_lon = 0;
  mesh.bound_max_lon = 100;
  mesh.extent_min_lon = 0;
  mesh.extent_max_lon = 100;
  mesh.bound_min_lat = 0;
  mesh.bound_max_lat = 5;
  // Wide zones leave the rule of an eighth, which would give 12.5 here and 18.75 for the 150
  // degrees below.
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 100), 1.0);
  mesh.bound_max_lon = mesh.extent_max_lon = 150;
  mesh.bound_min_lat = -75;
  mesh.bound_max_lat = 75;
  EXPECT_DOUBLE_EQ(GeoRefineTolerance(mesh, 100), 18.0);
}

TEST(GeoMeshRefine, SplitsUntilEdgesFitTheTolerance) {
  AffineZone zone(10, 0.02, 40, 0.02);
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context = Context(0, &zone);
  ASSERT_TRUE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
  ASSERT_TRUE(PD3DGeoMeshRefine(mesh, context, 100));
  EXPECT_GT(mesh.points.size(), 9u);
  const double t = GeoRefineTolerance(mesh, 100);
  for (const auto& p : mesh.points) {
    ASSERT_TRUE(p->geo_set) << p->id;
    EXPECT_FALSE(p->pending);
    EXPECT_GE(p->longitude, 10.0);
    EXPECT_LE(p->longitude, 12.0);
    for (const auto& e : p->neighbours) {
      const PD3DGeoMeshPointEntry* q = mesh.Point(e.neighbour);
      ASSERT_TRUE(q);
      // Every edge runs both ways, and fits.
      EXPECT_TRUE(GeoFindNeighbour(const_cast<PD3DGeoMeshPointEntry&>(*q), p->id));
      EXPECT_LE(std::fabs(p->latitude - q->latitude), t + 1e-9);
    }
    // The loop compares pairs and stops at the last entry, so it needs a list that is not empty;
    // each of these points has neighbours.
    for (auto it = p->neighbours.begin(); std::next(it) != p->neighbours.end(); ++it) {
      EXPECT_GE(it->angle, std::next(it)->angle);
    }
  }
  // Inserted points lie at the truncated midpoints of their parents.
  const PD3DGeoMeshPointEntry& m = *mesh.points.back();
  // New points are appended, so the last one was made by a split. Ids start at 1, so a parent
  // above 0 is a real point.
  ASSERT_GT(m.parent_a, 0);
  const PD3DGeoMeshPointEntry& a = *mesh.Point(m.parent_a);
  const PD3DGeoMeshPointEntry& b = *mesh.Point(m.parent_b);
  EXPECT_EQ(m.x, (a.x + b.x) / 2);
  EXPECT_EQ(m.y, (a.y + b.y) / 2);
}

TEST(GeoMeshRefine, SplitEdgeAndInterpolation) {
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context = Context(0);
  ASSERT_TRUE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
  // The nine points need their positions first, as the interpolation below averages those of two
  // parents.
  ASSERT_TRUE(PD3DGeoMeshResolveGeo(mesh, context));
  // The edge from the centre to the top midpoint has triangles on both sides.
  const auto id = PD3DGeoMeshSplitEdge(mesh, {1, 6, 1.0});
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, 10);
  PD3DGeoMeshPointEntry& m = *mesh.Point(10);
  EXPECT_TRUE(m.pending);
  // The edge from 1 to 6 becomes two edges that meet in point 10. The triangles 1-6-7 and 1-6-9
  // are halved by new edges from 10 to 7 and 9, which leaves no gap in the mesh.
  EXPECT_EQ(Ids(m).size(), 4u);  // 1, 6 and the two third vertices 7 and 9
  EXPECT_TRUE(GeoFindNeighbour(*mesh.Point(7), 10));
  EXPECT_TRUE(GeoFindNeighbour(*mesh.Point(9), 10));
  EXPECT_FALSE(GeoFindNeighbour(*mesh.Point(1), 6));
  // The edge is gone now: splitting it again fails without harm.
  EXPECT_FALSE(PD3DGeoMeshSplitEdge(mesh, {1, 6, 1.0}));
  EXPECT_FALSE(PD3DGeoMeshSplitEdge(mesh, {1, 1, 1.0}));
  const auto r = PD3DGeoInterpolateFromParents(mesh, m, false);
  ASSERT_TRUE(r && r->ready);
  // The centre is at latitude 0 and the top side at 0.0045, so the new point gets 0.00225. Having
  // a position, it is no longer pending.
  EXPECT_DOUBLE_EQ(r->latitude, (mesh.Point(1)->latitude + mesh.Point(6)->latitude) * 0.5);
  EXPECT_FALSE(m.pending);
  // A given position of -999 is refused.
  PD3DGeoMeshPointEntry loose = Point(0, 0);
  const GeoPosition unset{kGeoUnset, 0};
  EXPECT_FALSE(PD3DGeoPointSetGeo(loose, context, mesh, 0, &unset));
  const GeoPosition far{50, 50};
  ASSERT_TRUE(PD3DGeoPointSetGeo(loose, context, mesh, 0, &far));
  // The position (50, 50) is far outside the patch of page 0, so both values are brought back to
  // its upper bounds, 0.0045.
  EXPECT_DOUBLE_EQ(loose.longitude, mesh.bound_max_lon);  // kept within the bounds
  EXPECT_DOUBLE_EQ(loose.latitude, mesh.bound_max_lat);
}

}  // namespace
}  // namespace zolf::geo
