/*
 * Lays a triangle mesh over a page rectangle and gives its points longitudes and latitudes.
 * PD3DGeoMeshInit normalises the rectangle, fills in the context and builds nine starting points;
 * PD3DGeoMeshRefine then alternates between locating points and splitting edges whose ends differ
 * by more than a tolerance. The triangles are not stored: they follow from the neighbour ring of
 * each point, kept in order of direction, so edits to the rings must keep that order. Without a
 * zone system, positions come from a small made-up patch near latitude and longitude zero, chosen
 * by page number. Page coordinates are 16.16 fixed point, and angles between points are in
 * radians.
 */
#include "geospatial/geo_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/errors.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr KSFixed kOnePoint = 65536;
// In degrees. A zero position whose neighbour one point further in differs by more than this is
// taken as no answer rather than as a real place at 0, 0.
constexpr double kJump = 7.2;

double Pt(KSFixed v) { return KSFixedToDouble(v); }

// Sums and differences of coordinates are formed in 64 bits and saturated here, since the distance
// between two far-apart fixed values may not fit in one.
KSFixed Clamp64(int64_t v) { return SaturateFixed(v); }

// Halving before adding keeps the sum from overflowing, but two odd inputs lose a unit: 3 and 5
// give 1 + 2 = 3, not 4. A midpoint worked out in another way can therefore differ from this one
// by a unit.
KSFixed HalfSum(KSFixed a, KSFixed b) { return a / 2 + b / 2; }

// Page point to the zone's geography, without search.
GeoPosition Geography(const PD3DGeoZoneContext& context, const KSFixedRect& rect, KSFixed x,
                      KSFixed y) {
  // With search off the quadrant flags are not read and x and y, which the callee takes by
  // reference, are left as they are.
  return PD3DGeoZonePointToGeo(context, rect, x, y, false, false, false).position;
}

// The page's crop box spans the patch, whichever context asks.
GeoPosition Synthetic(const PD3DGeoZoneContext& context, KSFixed x, KSFixed y) {
  // The context's box is the fallback for a context without a page.
  KSFixedRect box = context.crop_box;
  if (context.page) PDPageGetCropBox(context.page, &box);
  const double w = Pt(box.right) - Pt(box.left);
  const double h = Pt(box.top) - Pt(box.bottom);
  // A box without width puts every x at its left edge instead of dividing by zero; the height is
  // treated alike.
  const double fx = w == 0 ? 0 : (Pt(x) - Pt(box.left)) / w;
  const double fy = h == 0 ? 0 : (Pt(y) - Pt(box.bottom)) / h;
  const double n = context.page_number;
  constexpr double kDegrees = 57.29577951308232;
  // The factors kPi * kDegrees make 180, so a page covers 0.009 degrees each way and pages lie
  // side by side along the equator. The middle of page 2 has fx 0.5, giving (0 + 2 * 5e-5) * 180 =
  // 0.018 degrees east.
  return {(fx * 5e-5 - 2.5e-5 + n * 5e-5) * kPi * kDegrees, (fy * 5e-5 - 2.5e-5) * kPi * kDegrees};
}

List<PD3DAltitudeConnectionEntry>::iterator FindEntry(PD3DGeoMeshPointEntry& p, int32_t id) {
  return std::find_if(p.neighbours.begin(), p.neighbours.end(),
                      [id](const PD3DAltitudeConnectionEntry& e) { return e.neighbour == id; });
}

// Needs the corners and the date line and pole flags to be final. A zone over the date line takes
// the full -180 to 180, because the smallest and largest corner longitudes would describe the
// wrong side of the globe; a pole inside the zone stretches the latitude bound to 90 or -90.
void SetBoundsFromCorners(PD3DGeoMesh& mesh) {
  const GeoPosition* c = mesh.corners;
  mesh.bound_min_lon = std::min({c[0].longitude, c[1].longitude, c[2].longitude, c[3].longitude});
  mesh.bound_max_lat = std::max({c[0].latitude, c[1].latitude, c[2].latitude, c[3].latitude});
  mesh.bound_max_lon = std::max({c[0].longitude, c[1].longitude, c[2].longitude, c[3].longitude});
  mesh.bound_min_lat = std::min({c[0].latitude, c[1].latitude, c[2].latitude, c[3].latitude});
  if (mesh.date_line) {
    mesh.bound_min_lon = -180;
    mesh.bound_max_lon = 180;
  }
  if (mesh.north_pole) mesh.bound_max_lat = 90;
  if (mesh.south_pole) mesh.bound_min_lat = -90;
  mesh.extent_valid = true;
}

// Gives the same values as Synthetic at the corners of the crop box, in the order top left, top
// right, bottom left, bottom right. Page 0 runs from -0.0045 to 0.0045 degrees.
void SyntheticCorners(PD3DGeoMesh& mesh, int32_t page) {
  const double west = (page * 5e-5 - 2.5e-5) * 180.0;
  const double east = (page * 5e-5 + 2.5e-5) * 180.0;
  mesh.corners[0] = {west, 0.0045};
  mesh.corners[1] = {east, 0.0045};
  mesh.corners[2] = {west, -0.0045};
  mesh.corners[3] = {east, -0.0045};
}

}  // namespace

PD3DGeoMesh::PD3DGeoMesh() = default;
PD3DGeoMesh::~PD3DGeoMesh() = default;

// Ids start at 1 and point id sits at index id - 1, so points must be appended in id order and not
// removed singly. The mesh keeps ownership; the pointer survives growth of the vector, whose
// elements are themselves pointers, but not Clear.
PD3DGeoMeshPointEntry* PD3DGeoMesh::Point(int32_t id) const {
  if (id < 1 || static_cast<size_t>(id) > points.size()) return nullptr;
  return points[id - 1].get();
}

int32_t PD3DGeoMesh::AddPoint(KSFixed x, KSFixed y) {
  auto p = std::make_unique<PD3DGeoMeshPointEntry>();
  p->id = next_point_id;
  p->x = x;
  p->y = y;
  points.push_back(std::move(p));
  return next_point_id++;
}

// Leaves next_point_id, the bounds and the vertices as they were.
void PD3DGeoMesh::Clear() {
  points.clear();
  samples.clear();
}

// With ready off, PD3DGeoZoneSetSystems refuses the mesh until PD3DGeoMeshInit has run on it
// again.
void PD3DGeoMesh::Retire() {
  Clear();
  next_vertex = 0;
  ready = false;
}

PD3DGeoPageMeshes::~PD3DGeoPageMeshes() {
  for (auto& mesh : meshes) mesh->Retire();
}

// The result lies above -pi and up to pi, with y pointing up: straight left is pi, straight down
// is -pi/2. Two equal points give 0.
double GeoDirection(KSFixed px, KSFixed py, KSFixed qx, KSFixed qy) {
  const double dx = Pt(qx) - Pt(px);
  const double dy = Pt(qy) - Pt(py);
  return dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
}

// Keeps the ring in descending angle, that is clockwise, by inserting before the first smaller
// angle. An equal angle goes behind those already there. The functions that look for the next
// neighbour or for triangles rely on this order.
void GeoAddNeighbour(PD3DGeoMeshPointEntry& p, const PD3DAltitudeConnectionEntry& entry) {
  const auto at =
      std::find_if(p.neighbours.begin(), p.neighbours.end(),
                   [&](const PD3DAltitudeConnectionEntry& e) { return e.angle < entry.angle; });
  p.neighbours.insert(at, entry);
}

PD3DAltitudeConnectionEntry* GeoFindNeighbour(PD3DGeoMeshPointEntry& p, int32_t id) {
  const auto it = FindEntry(p, id);
  return it == p.neighbours.end() ? nullptr : &*it;
}

// Steps clockwise around the ring, from the last entry back to the first. The gap is the clockwise
// angle between the two: from -3 on to 3 it is -3 + 2 pi - 3, about 0.28. A sole neighbour has no
// next one, so the result is empty, as it is for an unknown id.
std::optional<GeoNextNeighbour> GeoNextNeighbourAfter(PD3DGeoMeshPointEntry& p, int32_t id) {
  const auto it = FindEntry(p, id);
  if (it == p.neighbours.end()) return std::nullopt;
  auto next = std::next(it);
  if (next == p.neighbours.end()) {
    if (p.neighbours.size() < 2) return std::nullopt;
    next = p.neighbours.begin();
  }
  GeoNextNeighbour result;
  result.entry = &*next;
  result.gap = it->angle > next->angle ? it->angle - next->angle : it->angle + kTwoPi - next->angle;
  result.both_boundary = it->boundary && next->boundary;
  return result;
}

// Tells whether the edge to id may turn to angle a without passing its ring neighbours or opening
// a gap of more than pi beside it. With the previous edge at 2 and the next at 0, a = 1 passes,
// while 2.5 fails, being 0.5 beyond the previous edge.
bool GeoReplacementValid(PD3DGeoMeshPointEntry& p, int32_t id, double a) {
  const auto it = FindEntry(p, id);
  if (it == p.neighbours.end() || p.neighbours.size() < 2) return false;
  const auto prev = it == p.neighbours.begin() ? std::prev(p.neighbours.end()) : std::prev(it);
  auto next = std::next(it);
  if (next == p.neighbours.end()) next = p.neighbours.begin();
  // Between two outline edges the sector may be the outside of the mesh, where a gap of pi or more
  // is normal, so that side is not tested.
  if (!(prev->boundary && it->boundary)) {
    const double pa = prev->angle;
    std::optional<double> d;
    if (a > pa) {
      d = a - pa;
    } else if (a < 0 && pa >= 0) {
      // Here a lies across the cut at pi from the previous edge: pa = 3 and a = -3 give d of about
      // 0.28, which means a has passed it.
      d = a + kTwoPi - pa;
    }
    if (d && *d < kPi) return false;
  }
  if (next->boundary && it->boundary) return true;
  const double n = next->angle;
  // An angle equal to the next edge's gives d = 2 pi and is refused, so two edges cannot end up in
  // one direction.
  const double d = a > n ? a - n : a + kTwoPi - n;
  return d <= kPi;
}

// Puts entry in the place of the link to id, under a new neighbour id if entry carries one. On
// false the ring is unchanged.
bool GeoReplaceNeighbour(PD3DGeoMeshPointEntry& p, int32_t id,
                         const PD3DAltitudeConnectionEntry& entry) {
  const auto it = FindEntry(p, id);
  if (it == p.neighbours.end()) return false;
  const double old_angle = it->angle;
  const double a = entry.angle;
  // The same direction keeps the ring order, so no test is needed.
  if (a == old_angle) {
    *it = entry;
    return true;
  }
  if (!GeoReplacementValid(p, id, a)) return false;
  // Also covers a pair of outline edges, for which GeoReplacementValid skips the test against the
  // previous edge.
  if (it != p.neighbours.begin()) {
    const double previous = std::prev(it)->angle;
    if (a > previous && a - previous < kPi) return false;
  }
  // A turn across the cut at pi moves the entry to the other end of the list: from -3.1 to 3.1 it
  // goes from the tail to the head. Overwriting in place would break the descending order. entry
  // must not refer to the erased element, as it is read afterwards.
  if ((a > 0 && old_angle < 0 && a - old_angle >= kPi) ||
      (a < 0 && old_angle > 0 && old_angle - a >= kPi)) {
    p.neighbours.erase(it);
    GeoAddNeighbour(p, entry);
  } else {
    *it = entry;
  }
  return true;
}

// Changes p's own entries at both ends of the link, but not the entries its neighbours hold for p.
void GeoSetAltitude(PD3DGeoMeshPointEntry& p, double altitude) {
  p.altitude = altitude;
  for (auto& e : p.neighbours) e.altitude_here = e.altitude_there = altitude;
}

// Altitudes are compared exactly, so pass the stored value and not one worked out anew. A
// reference whose vertex is still -1, or beyond the vertex list, does not count.
const PD3DGeoMeshProjected3DPointRef* GeoReferenceAt(const PD3DGeoMesh& mesh,
                                                     const PD3DGeoMeshPointEntry& p,
                                                     double altitude) {
  for (const auto& ref : p.references) {
    if (ref.altitude == altitude && ref.vertex >= 0 &&
        static_cast<size_t>(ref.vertex) < mesh.vertices.size()) {
      return &ref;
    }
  }
  return nullptr;
}

// The last match wins, and 1 is the answer when no reference has this altitude.
int32_t GeoVertexIndexAt(const PD3DGeoMeshPointEntry& p, double altitude) {
  int32_t index = 1;
  for (const auto& ref : p.references) {
    if (ref.altitude == altitude) index = ref.vertex;
  }
  return index;
}

// Finds the vertex q uses on its edge to p, by the altitude that edge has at q's end. An unknown
// p, or one not linked to q, gives 1.
int32_t GeoVertexIndexTowards(const PD3DGeoMesh& mesh, PD3DGeoMeshPointEntry& q, int32_t p) {
  if (p < 1 || static_cast<size_t>(p) > mesh.points.size()) return 1;
  const PD3DAltitudeConnectionEntry* entry = GeoFindNeighbour(q, p);
  return entry ? GeoVertexIndexAt(q, entry->altitude_here) : 1;
}

// Expects a normalised rectangle, with left below right and bottom below top. Points on a middle
// line count as upper and as right, so the centre is upper right. A flat rectangle or a point
// outside gives no quadrant.
std::optional<GeoQuadrant> PD3DGeoRectQuadrant(const KSFixedRect& r, KSFixed x, KSFixed y) {
  if (r.left == r.right || r.top == r.bottom) return std::nullopt;
  if (x < r.left || x > r.right || y < r.bottom || y > r.top) return std::nullopt;
  return GeoQuadrant{.upper = y >= HalfSum(r.bottom, r.top), .left = x < HalfSum(r.right, r.left)};
}

// found_here says the point itself has a position, found that one was located at all. With search
// on, x and y may be changed: snapped to the centre line, or moved to the place where a position
// was found. upper and left must match the point's quadrant, or the walk inward ends at once.
GeoPointResult PD3DGeoZonePointToGeo(const PD3DGeoZoneContext& context, const KSFixedRect& r,
                                     KSFixed& x, KSFixed& y, bool search, bool upper, bool left) {
  GeoPointResult result;
  if (!context.zone_system) {
    result.position = Synthetic(context, x, y);
    result.found_here = result.found = true;
    return result;
  }
  GeoZoneGeography& geo = *context.zone_system;
  result.position = geo.PagePointToGeo(Pt(x), Pt(y));
  if (!search || r.left == r.right || r.top == r.bottom) {
    result.found_here = result.found = true;
    return result;
  }
  const KSFixed cx = HalfSum(r.right, r.left);
  const KSFixed cy = HalfSum(r.bottom, r.top);
  int64_t dx = int64_t{cx} - x;
  int64_t dy = int64_t{cy} - y;
  // A difference of one fixed unit is rounding from the halved midpoint, and would otherwise pass
  // for a direction to walk in.
  if (dx == 1 || dx == -1) {
    x = cx;
    dx = 0;
  }
  if (dy == 1 || dy == -1) {
    y = cy;
    dy = 0;
  }
  const double dxp = dx / 65536.0;
  const double dyp = dy / 65536.0;
  const double length = std::sqrt(dxp * dxp + dyp * dyp);
  // At the centre there is no way inward: the point's own result is all there is.
  if (length == 0) {
    result.found_here = result.found = true;
    return result;
  }
  // One step is one point long and aims at the centre: a centre 30 points right and 40 up gives
  // (0.6, 0.8).
  const KSFixed sx = KSDoubleToFixed(dxp / length);
  const KSFixed sy = KSDoubleToFixed(dyp / length);
  KSFixed px = Clamp64(int64_t{x} + sx);
  KSFixed py = Clamp64(int64_t{y} + sy);
  // In a rectangle thinner than a step the probe would reach the far side, so that coordinate is
  // set to the centre line.
  if (upper && py <= r.bottom) py = cy;
  if (!upper && py >= r.top) py = cy;
  if (left && px >= r.right) px = cx;
  if (!left && px <= r.left) px = cx;
  const GeoPosition probe = geo.PagePointToGeo(Pt(px), Pt(py));
  const bool jump = std::fabs(result.position.longitude - probe.longitude) > kJump ||
                    std::fabs(result.position.latitude - probe.latitude) > kJump;
  // Only a zero position is doubted. It stands if the probe is non-zero and close by, as for a
  // zone that really touches 0, 0; otherwise it is read as no answer.
  if (!(result.position.IsZero() && (jump || probe.IsZero()))) {
    result.found_here = result.found = true;
    return result;
  }
  result.position = {};
  int64_t qx = int64_t{x} + sx;
  int64_t qy = int64_t{y} + sy;
  // The walk ends once either coordinate has crossed its centre line, so it does not run on into
  // another quadrant.
  const auto on_side = [&] {
    return (upper ? qy >= cy : qy <= cy) && (left ? qx <= cx : qx >= cx);
  };
  while (on_side()) {
    // The start is already one step in, which the probe has looked at, so the first sample here is
    // two steps in.
    qx += sx;
    qy += sy;
    const GeoPosition here = geo.PagePointToGeo(qx / 65536.0, qy / 65536.0);
    if (!here.IsZero()) {
      result.position = here;
      // The caller's point moves along with its position, so that the two still belong together.
      x = Clamp64(qx);
      y = Clamp64(qy);
      result.found = true;
      return result;
    }
  }
  return result;
}

// Takes degrees and metres on the WGS 84 ellipsoid. offset is added, so to make some origin the
// zero point its coordinates are passed negated. Latitude, longitude and altitude 0 give (6378137,
// 0, 0) plus offset.
void PD3DGeoGeodeticToECEF(double altitude, double latitude, double longitude,
                           const double offset[3], double out[3]) {
  constexpr double a = 6378137.0;
  constexpr double e2 = 0.0066943799901413165;
  const double phi = latitude * 0.017453292519943295;
  const double lambda = longitude * 0.017453292519943295;
  const double n = a / std::sqrt(1.0 - std::sin(phi) * e2 * std::sin(phi));
  out[0] = (n + altitude) * std::cos(phi) * std::cos(lambda) + offset[0];
  out[1] = (n + altitude) * std::cos(phi) * std::sin(lambda) + offset[1];
  // 0.9933... is 1 - e2, which shortens the polar axis.
  out[2] = (n * 0.9933056200098587 + altitude) * std::sin(phi) + offset[2];
}

bool PD3DGeoZoneSetSystems(const PD3DGeoMesh& mesh, PD3DGeoZoneContext& context) {
  if (!mesh.ready) return false;
  // The zone's system comes with the context; without one, nothing needs converting.
  if (!mesh.has_zone || !context.zone_system) {
    context.wgs84 = nullptr;
    context.identity = true;
  }
  return true;
}

// Keeps rect as given in mesh.rect and puts the sorted one in mesh.normal, which the building
// steps use. The context is an output too: its crop box, zone, centre and possibly its systems are
// replaced. On false the mesh may be ready but without points.
bool PD3DGeoMeshInit(PD3DGeoMesh& mesh, PD3DGeoZoneContext& context, CosObj zone,
                     const KSFixedRect& rect) {
  // The mesh remembers whether the zone object is null; context.has_zone is set to true below in
  // either case.
  mesh.has_zone = CosObjGetType(zone) != kCosNull;
  mesh.zone = zone;
  mesh.rect = rect;
  mesh.normal = {std::min(rect.left, rect.right), std::max(rect.top, rect.bottom),
                 std::max(rect.left, rect.right), std::min(rect.top, rect.bottom)};
  mesh.width = Clamp64(std::abs(int64_t{rect.right} - rect.left));
  mesh.height = Clamp64(std::abs(int64_t{rect.top} - rect.bottom));
  // A hundredth of the size, still in fixed units: 6 points for a width of 600. SearchCandidates
  // uses it to tell when two points are practically at one place.
  mesh.step_x = KSDoubleToInt32Trunc(0.01 * mesh.width);
  mesh.step_y = KSDoubleToInt32Trunc(0.01 * mesh.height);
  if (context.page) PDPageGetCropBox(context.page, &context.crop_box);
  const KSFixedRect& box = context.crop_box;
  mesh.crop_left = std::min(box.left, box.right);
  mesh.crop_bottom = std::min(box.bottom, box.top);
  mesh.crop_width = Clamp64(std::abs(int64_t{box.right} - box.left));
  mesh.crop_height = Clamp64(std::abs(int64_t{box.top} - box.bottom));
  // An empty crop box gets the factor 1, which avoids a division by zero.
  mesh.inverse_width = mesh.crop_width == 0 ? 1.0 : 1.0 / Pt(mesh.crop_width);
  mesh.inverse_height = mesh.crop_height == 0 ? 1.0 : 1.0 / Pt(mesh.crop_height);
  // Must come before PD3DGeoZoneSetSystems, which rejects a mesh that is not ready.
  mesh.ready = true;
  const KSFixedRect& n = mesh.normal;
  context.zone = zone;
  context.has_zone = true;
  context.centre_x = Pt(n.left + (n.right - n.left) / 2);
  context.centre_y = Pt(n.bottom + (n.top - n.bottom) / 2);
  return PD3DGeoZoneSetSystems(mesh, context) && PD3DGeoMeshBuildInitial(mesh, context);
}

// Lays out nine points: 1 is the centre, 2 to 5 are the corners clockwise from top left, and 6 to
// 9 the middles of the top, right, bottom and left sides. Their links form eight triangles, four
// around the centre and one at each corner. On failure no points or samples remain.
bool PD3DGeoMeshBuildInitial(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context) {
  mesh.Clear();
  const KSFixedRect& r = mesh.normal;
  struct Spot {
    KSFixed x, y;
    GeoPosition geo;
  };
  // Indexed by id - 1.
  Spot spots[9] = {
      {HalfSum(r.right, r.left), HalfSum(r.bottom, r.top), {}},
      {r.left, r.top, {}},
      {r.right, r.top, {}},
      {r.right, r.bottom, {}},
      {r.left, r.bottom, {}},
      {r.left + (r.right - r.left) / 2, r.top, {}},
      {r.right, r.top + (r.bottom - r.top) / 2, {}},
      {r.right + (r.left - r.right) / 2, r.bottom, {}},
      {r.left, r.bottom + (r.top - r.bottom) / 2, {}},
  };
  const auto fail = [&] {
    mesh.Clear();
    return false;
  };
  {
    Spot& c = spots[0];
    const auto q = PD3DGeoRectQuadrant(r, c.x, c.y);
    if (!q) return fail();
    // The centre is looked up without search, since there is no way inward from it.
    const GeoPointResult g = PD3DGeoZonePointToGeo(context, r, c.x, c.y, false, q->upper, q->left);
    if (!g.found_here) return fail();
    c.geo = g.position;
  }
  for (const int id : {2, 6, 3, 7, 4, 8, 5, 9}) {
    Spot& s = spots[id - 1];
    const auto q = PD3DGeoRectQuadrant(r, s.x, s.y);
    if (!q) return fail();
    // s.x and s.y go in by reference, so a corner or side point without a position is pulled
    // inward, and the mesh point is later created at the new place.
    const GeoPointResult g = PD3DGeoZonePointToGeo(context, r, s.x, s.y, true, q->upper, q->left);
    if (!g.found_here && !g.found) return fail();
    s.geo = g.position;
  }
  struct Link {
    int to;
    bool boundary;
  };
  // Row id - 1 lists the neighbours of id and ends at 0, which is no valid id, or when the row is
  // full. Each link must stand in both rows with the same boundary flag, because
  // PD3DGeoMeshSplitEdge refuses an edge whose two ends disagree.
  static constexpr Link kLinks[9][5] = {
      {{6, false}, {7, false}, {8, false}, {9, false}, {0, false}},
      {{6, true}, {9, true}, {0, false}},
      {{7, true}, {6, true}, {0, false}},
      {{8, true}, {7, true}, {0, false}},
      {{9, true}, {8, true}, {0, false}},
      {{7, false}, {3, true}, {1, false}, {2, true}, {9, false}},
      {{8, false}, {4, true}, {1, false}, {3, true}, {6, false}},
      {{9, false}, {5, true}, {1, false}, {4, true}, {7, false}},
      {{6, false}, {2, true}, {1, false}, {5, true}, {8, false}},
  };
  const auto add = [&](int id) {
    const Spot& s = spots[id - 1];
    // The table and the spots go by id, so the mesh must hand out exactly 1 to 9; a counter that
    // starts elsewhere makes the build fail.
    if (mesh.AddPoint(s.x, s.y) != id) return false;
    PD3DGeoMeshPointEntry& p = *mesh.points.back();
    for (const Link& link : kLinks[id - 1]) {
      if (link.to == 0) break;
      const Spot& t = spots[link.to - 1];
      GeoAddNeighbour(p, {.neighbour = link.to,
                          .altitude_here = 0,
                          .altitude_there = 0,
                          .angle = GeoDirection(s.x, s.y, t.x, t.y),
                          .boundary = link.boundary});
    }
    return true;
  };
  if (!add(1)) return fail();
  // All nine samples must be in place before PD3DGeoMeshComputeBounds, which draws its box around
  // them. The vertex -1 marks them as having no mesh vertex.
  for (const Spot& s : spots) {
    mesh.samples.push_back(
        PD3DGeoMeshProjected3DPointRef{0, s.geo.latitude, s.geo.longitude, -1, s.x, s.y});
  }
  if (!PD3DGeoMeshComputeBounds(mesh, context)) return fail();
  for (int id = 2; id <= 9; ++id) {
    if (!add(id)) return fail();
  }
  return true;
}

// Finds the corner positions and the range of longitude and latitude over the rectangle, then
// decides from them whether the zone crosses the date line or holds a pole. The corners are in the
// order top left, top right, bottom left, bottom right.
bool PD3DGeoMeshComputeExtent(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context) {
  const KSFixedRect& r = mesh.normal;
  const KSFixed cx = HalfSum(r.left, r.right);
  const KSFixed cy = HalfSum(r.bottom, r.top);
  GeoPosition* corner = mesh.corners;
  mesh.north_pole = mesh.south_pole = mesh.date_line = false;
  const auto widen = [&](const GeoPosition& g) {
    mesh.extent_min_lon = std::min(mesh.extent_min_lon, g.longitude);
    mesh.extent_max_lon = std::max(mesh.extent_max_lon, g.longitude);
    mesh.extent_min_lat = std::min(mesh.extent_min_lat, g.latitude);
    mesh.extent_max_lat = std::max(mesh.extent_max_lat, g.latitude);
  };
  if (!context.zone_system) {
    SyntheticCorners(mesh, context.page_number);
    mesh.extent_min_lon = corner[0].longitude;
    mesh.extent_max_lon = corner[3].longitude;
    mesh.extent_min_lat = -0.0045;
    mesh.extent_max_lat = 0.0045;
  } else {
    // The inset lines run one point inside the edges; in a rectangle too thin for that they fall
    // on the centre line.
    KSFixed top_in = r.top - kOnePoint;
    if (top_in <= r.bottom) top_in = cy;
    KSFixed bottom_in = r.bottom + kOnePoint;
    if (bottom_in >= r.top) bottom_in = cy;
    KSFixed left_in = r.left + kOnePoint;
    if (left_in >= r.right) left_in = cx;
    KSFixed right_in = r.right - kOnePoint;
    if (right_in <= r.left) right_in = cx;
    const KSFixed cxs[4] = {r.left, r.right, r.left, r.right};
    const KSFixed cys[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int i = 0; i < 4; ++i) corner[i] = Geography(context, r, cxs[i], cys[i]);
    const GeoPosition centre = Geography(context, r, cx, cy);
    // This range stays for a flat rectangle; one with an area starts afresh from its corners
    // further down.
    mesh.extent_min_lon = mesh.extent_max_lon = centre.longitude;
    mesh.extent_min_lat = mesh.extent_max_lat = centre.latitude;
    if (r.left != r.right && r.top != r.bottom) {
      const KSFixed pxs[4] = {left_in, right_in, left_in, right_in};
      const KSFixed pys[4] = {top_in, top_in, bottom_in, bottom_in};
      for (int i = 0; i < 4; ++i) {
        const GeoPosition probe = Geography(context, r, pxs[i], pys[i]);
        const bool jump = std::fabs(corner[i].longitude - probe.longitude) > kJump ||
                          std::fabs(corner[i].latitude - probe.latitude) > kJump;
        // The same doubt about a zero position as in PD3DGeoZonePointToGeo. Here the walk goes
        // diagonally, one point in x and in y at a time, and a corner for which nothing is found
        // stays at zero.
        if (!(corner[i].IsZero() && (jump || probe.IsZero()))) continue;
        const bool on_left = i == 0 || i == 2;
        const bool on_top = i < 2;
        const int64_t step_x = on_left ? kOnePoint : -kOnePoint;
        const int64_t step_y = on_top ? -kOnePoint : kOnePoint;
        int64_t x = cxs[i];
        int64_t y = cys[i];
        while ((on_left ? x < cx : x > cx) && (on_top ? y > cy : y < cy)) {
          x += step_x;
          y += step_y;
          const GeoPosition g = context.zone_system->PagePointToGeo(x / 65536.0, y / 65536.0);
          if (!g.IsZero()) {
            corner[i] = g;
            break;
          }
        }
      }
      mesh.extent_min_lon = mesh.extent_max_lon = corner[0].longitude;
      mesh.extent_min_lat = mesh.extent_max_lat = corner[0].latitude;
      for (int i = 1; i < 4; ++i) widen(corner[i]);
      const auto sample = [&](KSFixed x, KSFixed y) {
        const GeoPosition g = Geography(context, r, x, y);
        // Zero means no answer here, and taking it in would stretch the range to 0, 0.
        if (!g.IsZero()) widen(g);
      };
      const auto along_x = [&](auto&& f) {
        // The test follows the call, so the far edge is covered even when the width is not a whole
        // number of points: 2.5 points are sampled at 1, 2 and 3. Counting in 64 bits keeps x from
        // overflowing near the limit.
        for (int64_t x = int64_t{r.left} + kOnePoint;; x += kOnePoint) {
          f(Clamp64(x));
          if (x >= r.right) break;
        }
      };
      const auto along_y = [&](auto&& f) {
        for (int64_t y = int64_t{r.top} - kOnePoint;; y -= kOnePoint) {
          f(Clamp64(y));
          if (y <= r.bottom) break;
        }
      };
      along_x([&](KSFixed x) { sample(x, top_in); });
      along_x([&](KSFixed x) { sample(x, bottom_in); });
      along_y([&](KSFixed y) { sample(left_in, y); });
      along_y([&](KSFixed y) { sample(right_in, y); });
      along_x([&](KSFixed x) { sample(x, cy); });
      along_y([&](KSFixed y) { sample(cx, y); });
    }
  }
  // A range reaching past -90 and 90 is either a very wide zone or a small one over the date line.
  // Left corners at 170 and right ones at -170 are out of order, so the date line is crossed; -100
  // to 100 in order is simply wide. Within 4.5 degrees of 180 on both sides it counts as crossed
  // regardless of order.
  if (mesh.extent_min_lon < -90 && mesh.extent_max_lon > 90) {
    const bool wide = mesh.extent_min_lon < -175.5 && mesh.extent_max_lon > 175.5;
    const bool ordered =
        corner[0].longitude <= corner[1].longitude && corner[0].longitude <= corner[3].longitude &&
        corner[2].longitude <= corner[1].longitude && corner[2].longitude <= corner[3].longitude;
    if (!(ordered && !wide)) {
      mesh.date_line = true;
      // A pole needs the top edge to run backwards in longitude, or a range around the whole
      // globe, and also a latitude beyond 45 degrees.
      mesh.north_pole =
          (corner[0].longitude > corner[1].longitude || wide) && mesh.extent_max_lat > 45;
      mesh.south_pole =
          (corner[2].longitude > corner[3].longitude || wide) && mesh.extent_min_lat < -45;
    }
  }
  SetBoundsFromCorners(mesh);
  return true;
}

// Replaces the top left and bottom right corners with the box around the nine samples, then
// derives the bounds again. The pole and date line flags from PD3DGeoMeshComputeExtent stay in
// force.
bool PD3DGeoMeshComputeBounds(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context) {
  if (!PD3DGeoMeshComputeExtent(mesh, context)) return false;
  if (context.zone_system) {
    bool any = false;
    GeoPosition top_left, bottom_right;
    for (const auto& s : mesh.samples) {
      if (!any) {
        top_left = {s.longitude, s.latitude};
        bottom_right = top_left;
        any = true;
        continue;
      }
      top_left.longitude = std::min(top_left.longitude, s.longitude);
      top_left.latitude = std::max(top_left.latitude, s.latitude);
      bottom_right.longitude = std::max(bottom_right.longitude, s.longitude);
      bottom_right.latitude = std::min(bottom_right.latitude, s.latitude);
    }
    if (any) {
      mesh.corners[0] = top_left;
      mesh.corners[3] = bottom_right;
    }
  } else {
    SyntheticCorners(mesh, context.page_number);
  }
  if (!mesh.extent_valid) return false;
  SetBoundsFromCorners(mesh);
  return true;
}

// Gives the largest difference, in degrees, that an edge may have before it is split. Spans of 10
// and 8 give 10 * 0.125 = 1.25, and density 200 halves that to 0.625. For 100 by 10 it is the
// larger of 1 and 1.25. A density of 0 or less leaves the value unscaled.
double GeoRefineTolerance(const PD3DGeoMesh& mesh, int32_t density) {
  const double lat_span = mesh.bound_max_lat - mesh.bound_min_lat;
  const double lon_span =
      mesh.bound_max_lon <= mesh.bound_min_lon ? 360.0 : mesh.extent_max_lon - mesh.extent_min_lon;
  const double big = std::clamp(std::max(lat_span, lon_span), 0.001, 360.0);
  const double small = std::clamp(std::min(lat_span, lon_span), 0.001, 360.0);
  double t = big / small < 2 ? big * 0.125 : std::max(big * 0.01, small * 0.125);
  if (density > 0) t = t * 100 / std::clamp(density, 25, 400);
  return std::min(t, 18.0);
}

// Works once per point: when geo_set is on, altitude and given are ignored and the result is true.
// A new position is held within the mesh bounds, so PD3DGeoMeshComputeBounds must have run first.
bool PD3DGeoPointSetGeo(PD3DGeoMeshPointEntry& p, const PD3DGeoZoneContext& context,
                        const PD3DGeoMesh& mesh, double altitude, const GeoPosition* given) {
  if (p.geo_set) return true;
  GeoPosition g;
  if (given) {
    // Values down at -998 mean no position; written this way the test also refuses a NaN.
    if (!(given->longitude > -998)) return false;
    g = *given;
  } else if (context.zone_system) {
    const auto q = PD3DGeoRectQuadrant(mesh.normal, p.x, p.y);
    if (!q) return false;
    // Copies, so that the search cannot move the mesh point itself.
    KSFixed x = p.x;
    KSFixed y = p.y;
    g = PD3DGeoZonePointToGeo(context, mesh.normal, x, y, true, q->upper, q->left).position;
  } else {
    g = Synthetic(context, p.x, p.y);
  }
  if (mesh.bound_min_lon > -998 && mesh.bound_min_lon < 998) {
    const bool lon_inverted = mesh.bound_min_lon > mesh.bound_max_lon;
    const bool lat_inverted = mesh.bound_min_lat > mesh.bound_max_lat;
    if (g.longitude < mesh.bound_min_lon) {
      g.longitude = lon_inverted ? mesh.bound_max_lon : mesh.bound_min_lon;
    } else if (g.longitude > mesh.bound_max_lon) {
      g.longitude = mesh.bound_max_lon;
    }
    if (g.latitude > mesh.bound_max_lat) {
      g.latitude = lat_inverted ? mesh.bound_min_lat : mesh.bound_max_lat;
    } else if (g.latitude < mesh.bound_min_lat) {
      g.latitude = mesh.bound_min_lat;
    }
  }
  GeoSetAltitude(p, altitude);
  p.longitude = g.longitude;
  p.latitude = g.latitude;
  p.geo_set = true;
  return true;
}

// Has three outcomes: empty when the parents are missing, unusable or at the same position; a
// result with ready off while a parent is still pending; and the midpoint values, which also clear
// m.pending.
std::optional<GeoInterpolation> PD3DGeoInterpolateFromParents(PD3DGeoMesh& mesh,
                                                              PD3DGeoMeshPointEntry& m,
                                                              bool from_vertices) {
  PD3DGeoMeshPointEntry* a = mesh.Point(m.parent_a);
  PD3DGeoMeshPointEntry* b = mesh.Point(m.parent_b);
  if (!a || !b) return std::nullopt;
  GeoInterpolation result;
  if (a->pending || b->pending) return result;
  struct End {
    double altitude, latitude, longitude;
    KSFixed x;
  };
  const auto end_of = [&](PD3DGeoMeshPointEntry& p) -> std::optional<End> {
    if (!from_vertices) {
      if (!p.geo_set) return std::nullopt;
      return End{p.altitude, p.latitude, p.longitude, p.x};
    }
    // The parent must still have a direct link to m. Once the edge between them has been split,
    // the parent's entry names the newer midpoint and this fails.
    const PD3DAltitudeConnectionEntry* entry = GeoFindNeighbour(p, m.id);
    if (!entry) return std::nullopt;
    const PD3DGeoMeshProjected3DPointRef* ref = GeoReferenceAt(mesh, p, entry->altitude_here);
    if (!ref) return std::nullopt;
    return End{ref->altitude, ref->latitude, ref->longitude, p.x};
  };
  const auto ea = end_of(*a);
  const auto eb = end_of(*b);
  if (!ea || !eb) return std::nullopt;
  result.altitude = from_vertices ? (ea->altitude + eb->altitude) * 0.5 : 0;
  if (ea->latitude == eb->latitude && ea->longitude == eb->longitude) return std::nullopt;
  result.latitude = (ea->latitude + eb->latitude) * 0.5;
  const KSFixed mid = (mesh.rect.left + mesh.rect.right) / 2;
  const KSFixed quarter =
      static_cast<KSFixed>(std::abs(int64_t{mesh.rect.left} - mesh.rect.right) / 4);
  const int64_t low = int64_t{mid} - quarter;
  const int64_t high = int64_t{mid} + quarter;
  double lon;
  // One parent in the left quarter and the other in the right, with longitudes meeting at 180, lie
  // across the date line. 180 and -180 average to 180 here, where the plain mean would give 0.
  if (ea->x < low && eb->x > high && ea->longitude >= 180 && eb->longitude <= -180 &&
      ea->longitude > eb->longitude) {
    lon = (eb->longitude + 360 + ea->longitude) * 0.5;
    if (lon > 360) lon -= 360;
  } else if (ea->x > high && eb->x < low && ea->longitude <= -180 && eb->longitude >= 180 &&
             eb->longitude > ea->longitude) {
    lon = (ea->longitude + 360 + eb->longitude) * 0.5;
    if (lon > 360) lon -= 360;
  } else {
    lon = (ea->longitude + eb->longitude) * 0.5;
  }
  result.longitude = lon;
  m.pending = false;
  result.ready = true;
  return result;
}

// Sets the position of each point that lacks one, midpoints after their parents. A midpoint from
// PD3DGeoMeshSplitEdge has a higher id than its parents, so one pass in id order settles even long
// chains.
bool PD3DGeoMeshResolveGeo(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context) {
  for (auto& p : mesh.points) {
    if (!p->pending && !PD3DGeoPointSetGeo(*p, context, mesh, 0, nullptr)) return false;
  }
  for (int pass = 0; pass < 100; ++pass) {
    bool waiting = false;
    for (auto& p : mesh.points) {
      if (!p->pending) continue;
      const auto r = PD3DGeoInterpolateFromParents(mesh, *p, false);
      if (!r) return false;
      if (!r->ready) {
        waiting = true;
        continue;
      }
      // The interpolated values are not used here, just the fact that both parents are done; the
      // position comes from the point's own place on the page.
      if (!PD3DGeoPointSetGeo(*p, context, mesh, 0, nullptr)) return false;
    }
    if (!waiting) return true;
  }
  return false;
}

namespace {

// An edge is met from both of its ends, so the pair counts in either order.
bool Listed(const Vector<PD3DNewInterpolatedPointEntry>& list, int32_t a, int32_t b) {
  return std::any_of(list.begin(), list.end(), [&](const PD3DNewInterpolatedPointEntry& c) {
    return (c.a == a && c.b == b) || (c.a == b && c.b == a);
  });
}

// Adds the edges of p whose ends differ by more than t degrees, with the difference as the error.
// False means a link to an id beyond the mesh; a neighbour without a position is skipped.
bool SearchCandidates(const PD3DGeoMesh& mesh, PD3DGeoMeshPointEntry& p, double t,
                      Vector<PD3DNewInterpolatedPointEntry>& list) {
  const int64_t quarter = std::abs(int64_t{mesh.rect.right} - mesh.rect.left) / 4;
  for (const auto& entry : p.neighbours) {
    const int32_t q = entry.neighbour;
    if (Listed(list, p.id, q)) continue;
    if (q < 0) Raise(kErrNumberOutOfRange);
    if (static_cast<size_t>(q) > mesh.points.size()) return false;
    const PD3DGeoMeshPointEntry* other = mesh.Point(q);
    if (!other || !other->geo_set) continue;
    const double d_lat = std::fabs(p.latitude - other->latitude);
    if (d_lat > t) {
      list.push_back({p.id, q, d_lat});
      continue;
    }
    double d_lon = std::fabs(p.longitude - other->longitude);
    const int64_t dx = std::abs(int64_t{other->x} - p.x);
    const int64_t dy = std::abs(int64_t{other->y} - p.y);
    // Longitudes of opposite sign more than 90 degrees apart, on points close together on the
    // page, are taken to lie across the date line: 179 and -179 become -179 + 360 - 179 = 2
    // degrees.
    if (dx < quarter && d_lon > 360 * 0.25 &&
        ((p.longitude > 0 && other->longitude < 0) || (p.longitude < 0 && other->longitude > 0))) {
      const double lower = std::min(p.longitude, other->longitude);
      const double higher = std::max(p.longitude, other->longitude);
      d_lon = std::fabs(lower + 360 - higher);
      // Points this close on the page are no longer split for longitude.
      if (dx < mesh.step_x && dy < mesh.step_y) d_lon = 0;
    }
    // A degree of longitude shrinks towards the poles: at latitude 60, 10 degrees count as 5.
    d_lon *= std::cos(((std::fabs(p.latitude) + std::fabs(other->latitude)) / 2) * kPi / 180);
    if (d_lon > t) list.push_back({p.id, q, d_lon});
  }
  return true;
}

// Visits each index once, taking every second one first. Five points give 0 2 4 1 3 forward and 3
// 1 0 4 2 backward. The order settles which of two equal errors is split first.
Vector<size_t> VisitOrder(size_t n, bool forward) {
  Vector<size_t> order;
  order.reserve(n);
  if (forward) {
    for (size_t i = 0; i < n; i += 2) order.push_back(i);
    for (size_t i = 1; i < n; i += 2) order.push_back(i);
    return order;
  }
  if (n == 0) return order;
  for (int64_t i = static_cast<int64_t>(n) - 2; i >= 0; i -= 2) order.push_back(i);
  // With an odd count both downward walks stop above 0, so it is added by hand.
  if (n % 2 == 1) order.push_back(0);
  for (int64_t i = static_cast<int64_t>(n) - 1; i >= 1; i -= 2) order.push_back(i);
  return order;
}

// C, a third vertex of the triangle on the far side of edge a -> b, or 0.
int32_t ThirdVertex(PD3DGeoMesh& mesh, PD3DGeoMeshPointEntry& a, int32_t b) {
  // Looks to the clockwise side of a -> b; the caller gets the other side by swapping the ends.
  // Two outline edges in a row give 0, so the side 2 - 6 of a fresh mesh cannot be split until the
  // edge 6 - 9 has been, which links a midpoint to corner 2.
  const auto next = GeoNextNeighbourAfter(a, b);
  if (!next || !(next->gap < kPi) || next->both_boundary) return 0;
  const int32_t c = next->entry->neighbour;
  if (c == a.id || c == b) return 0;
  PD3DGeoMeshPointEntry* cp = mesh.Point(c);
  if (!cp) return 0;
  // The triangle is closed only if b follows a in the ring of c as well.
  const auto back = GeoNextNeighbourAfter(*cp, a.id);
  return back && back->entry->neighbour == b ? c : 0;
}

}  // namespace

// Puts a pending midpoint on the edge, links it to both ends and to the far vertex of each
// adjoining triangle, and returns its id. Every refusal comes before the first change, so an empty
// result leaves the mesh as it was.
std::optional<int32_t> PD3DGeoMeshSplitEdge(PD3DGeoMesh& mesh,
                                            const PD3DNewInterpolatedPointEntry& candidate) {
  PD3DGeoMeshPointEntry* a = mesh.Point(candidate.a);
  PD3DGeoMeshPointEntry* b = mesh.Point(candidate.b);
  if (!a || !b || (a->x == b->x && a->y == b->y)) return std::nullopt;
  const KSFixed mx = static_cast<KSFixed>((int64_t{a->x} + b->x) / 2);
  const KSFixed my = static_cast<KSFixed>((int64_t{a->y} + b->y) / 2);
  const double m_altitude = (a->altitude + b->altitude) * 0.5;
  PD3DAltitudeConnectionEntry* ab = GeoFindNeighbour(*a, b->id);
  PD3DAltitudeConnectionEntry* ba = GeoFindNeighbour(*b, a->id);
  if (!ab || !ba || ab->boundary != ba->boundary) return std::nullopt;
  const bool boundary = ab->boundary;
  // Both far vertices are looked up before any relinking, since they are read from the rings that
  // change below.
  const int32_t c = ThirdVertex(mesh, *a, b->id);
  int32_t d = ThirdVertex(mesh, *b, a->id);
  if (d == c) d = 0;
  // An outline edge has a triangle on one side, which is enough; without any there is nothing to
  // divide.
  if (c == 0 && d == 0) return std::nullopt;
  PD3DAltitudeConnectionEntry a_to_m = *ab;
  // Rounding the midpoint to fixed units can turn the direction slightly, so it is worked out anew
  // and tested at both ends.
  a_to_m.angle = GeoDirection(a->x, a->y, mx, my);
  PD3DAltitudeConnectionEntry b_to_m = *ba;
  b_to_m.angle = GeoDirection(b->x, b->y, mx, my);
  if (!GeoReplacementValid(*a, b->id, a_to_m.angle) ||
      !GeoReplacementValid(*b, a->id, b_to_m.angle)) {
    return std::nullopt;
  }
  const int32_t id = mesh.next_point_id;
  a_to_m.neighbour = id;
  b_to_m.neighbour = id;
  auto m = std::make_unique<PD3DGeoMeshPointEntry>();
  m->id = id;
  m->x = mx;
  m->y = my;
  m->altitude = m_altitude;
  GeoAddNeighbour(*m, {a->id, m_altitude, m_altitude, GeoDirection(mx, my, a->x, a->y), boundary});
  GeoAddNeighbour(*m, {b->id, m_altitude, m_altitude, GeoDirection(mx, my, b->x, b->y), boundary});
  const int32_t a_id = a->id;
  const int32_t b_id = b->id;
  GeoReplaceNeighbour(*a, b_id, a_to_m);
  GeoReplaceNeighbour(*b, a_id, b_to_m);
  // Each link to a far vertex cuts its triangle in two, so an inner edge turns two triangles into
  // four. These links are never on the outline.
  for (const int32_t third : {c, d}) {
    if (third == 0) continue;
    PD3DGeoMeshPointEntry& t = *mesh.Point(third);
    GeoAddNeighbour(*m, {third, m_altitude, t.altitude, GeoDirection(mx, my, t.x, t.y), false});
    GeoAddNeighbour(t, {id, t.altitude, m_altitude, GeoDirection(t.x, t.y, mx, my), false});
  }
  m->pending = true;
  m->parent_a = a_id;
  m->parent_b = b_id;
  // Added without AddPoint, so the counter is raised by hand to keep the id equal to the index
  // plus one.
  mesh.points.push_back(std::move(m));
  ++mesh.next_point_id;
  return id;
}

// Needs points and valid bounds. Each round locates the new midpoints, collects the edges over the
// tolerance and splits them, until none is left. After 21 rounds it also returns true, with the
// midpoints of the last round still pending.
bool PD3DGeoMeshRefine(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context, int32_t density) {
  if (mesh.points.empty() || !mesh.extent_valid) return false;
  const double t = GeoRefineTolerance(mesh, density);
  for (int iteration = 0; iteration < 21; ++iteration) {
    if (!PD3DGeoMeshResolveGeo(mesh, context)) return false;
    Vector<PD3DNewInterpolatedPointEntry> candidates;
    for (const size_t i : VisitOrder(mesh.points.size(), iteration % 2 == 0)) {
      PD3DGeoMeshPointEntry& p = *mesh.points[i];
      if (p.geo_set && !SearchCandidates(mesh, p, t, candidates)) return false;
    }
    if (candidates.empty()) return true;
    // The worst edges go first, since a split changes the rings that later ones depend on; the
    // stable sort leaves equal errors in visiting order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PD3DNewInterpolatedPointEntry& x,
                        const PD3DNewInterpolatedPointEntry& y) { return x.error > y.error; });
    // A refused split is passed over; its edge can come up again in the next round, when the rings
    // around it have changed.
    for (const auto& candidate : candidates) PD3DGeoMeshSplitEdge(mesh, candidate);
  }
  return true;
}

}  // namespace zolf::geo
