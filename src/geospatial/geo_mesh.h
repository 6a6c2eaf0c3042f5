// The triangle meshes of the geospatial 3D conversion: a zone of a page (or a whole page) as points
// on the page joined into triangles, each point with its position on the earth. A mesh starts as
// nine points on its rectangle and is refined until no edge spans more than a tolerance of the
// globe. Page positions are 16.16 fixed; all halves and quarters of them truncate toward zero.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/containers.h"
#include "runtime/memory.h"

#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/geometry.h"

namespace zolf::geo {

class PDGeographicCS;

inline constexpr double kGeoUnset = -999.0;
inline constexpr double kGeoAltitudeUnset = -100000000.0;

struct GeoPosition {
  double longitude = 0;
  double latitude = 0;
  bool IsZero() const { return longitude == 0 && latitude == 0; }
};

struct PD3DAltitudeConnectionEntry {
  int32_t neighbour = 0;
  double altitude_here = 0;
  double altitude_there = 0;
  double angle = 0;
  bool boundary = false;
};

struct PD3DGeoMeshProjected3DPointRef {
  double altitude = 0;
  double latitude = 0;
  double longitude = 0;
  int32_t vertex = -1;
  KSFixed x = 0;
  KSFixed y = 0;
};

struct PD3DGeoMeshProjected3DPoint {
  int32_t vertex = 0;
  double altitude = 0;
  double ecef[3] = {0, 0, 0};
  double normal[3] = {0, 0, 0};
  double u = 0;
  double v = 0;
  KSFixed x = 0;
  KSFixed y = 0;
};

struct PD3DGeoMeshPointEntry : KSAlloc {
  int32_t id = 0;
  KSFixed x = 0;
  KSFixed y = 0;
  // In descending order of angle; equal angles keep the order of insertion.
  List<PD3DAltitudeConnectionEntry> neighbours;
  Vector<PD3DGeoMeshProjected3DPointRef> references;
  double altitude = kGeoAltitudeUnset;
  double latitude = kGeoUnset;
  double longitude = kGeoUnset;
  bool geo_set = false;
  bool pending = false;
  int32_t parent_a = -1;
  int32_t parent_b = -1;
};

struct PD3DNewInterpolatedPointEntry {
  int32_t a = 0;
  int32_t b = 0;
  double error = 0;
};

// What a zone's geography comes from: the page-to-earth conversion of the zone's coordinate system.
// Without one (no engine, or a page that has no zones) positions are synthetic.
class GeoZoneGeography {
 public:
  virtual ~GeoZoneGeography() = default;
  // (longitude, latitude) of a page point in points; exactly (0, 0) where the zone has none.
  virtual GeoPosition PagePointToGeo(double x, double y) = 0;
};

struct PD3DGeoZoneContext {
  PDDoc doc = nullptr;
  PDPage page = nullptr;
  int32_t page_number = 0;
  CosObj zone = CosNewNull();
  bool has_zone = true;
  GeoZoneGeography* zone_system = nullptr;
  const PDGeographicCS* wgs84 = nullptr;
  bool identity = true;
  double centre_x = 0;
  double centre_y = 0;
  // The page's crop box, for synthetic positions.
  KSFixedRect crop_box{0, 0, 0, 0};
};

struct PD3DGeoMesh : KSAlloc {
  PD3DGeoMesh();
  ~PD3DGeoMesh();
  PD3DGeoMesh(const PD3DGeoMesh&) = delete;
  PD3DGeoMesh& operator=(const PD3DGeoMesh&) = delete;

  double inverse_width = 1.0;
  double inverse_height = 1.0;
  double u_offset = 0;
  double v_offset = 0;
  KSFixed crop_left = 0, crop_bottom = 0, crop_width = 0, crop_height = 0;
  CosObj zone = CosNewNull();  // null for a whole page
  KSFixedRect rect{0, 0, 0, 0};
  KSFixed width = 0, height = 0;
  KSFixed step_x = 0, step_y = 0;
  KSFixedRect normal{0, 0, 0, 0};
  bool ready = false;
  int32_t next_point_id = 1;
  bool has_zone = false;
  // Top-left, top-right, bottom-left, bottom-right.
  GeoPosition corners[4] = {{kGeoUnset, kGeoUnset},
                            {kGeoUnset, kGeoUnset},
                            {kGeoUnset, kGeoUnset},
                            {kGeoUnset, kGeoUnset}};
  double bound_min_lon = kGeoUnset, bound_max_lat = kGeoUnset;
  double bound_max_lon = kGeoUnset, bound_min_lat = kGeoUnset;
  double extent_min_lon = kGeoUnset, extent_min_lat = kGeoUnset;
  double extent_max_lon = kGeoUnset, extent_max_lat = kGeoUnset;
  bool north_pole = false, south_pole = false, date_line = false, extent_valid = false;
  Vector<std::unique_ptr<PD3DGeoMeshPointEntry>> points;
  Vector<PD3DGeoMeshProjected3DPoint> vertices;
  int32_t next_vertex = 0;
  Vector<PD3DGeoMeshProjected3DPointRef> samples;
  double offset[3] = {0, 0, 0};

  PD3DGeoMeshPointEntry* Point(int32_t id) const;
  int32_t AddPoint(KSFixed x, KSFixed y);
  void Clear();
  void Retire();
};

struct PD3DGeoPageMeshes {
  ~PD3DGeoPageMeshes();
  Vector<std::unique_ptr<PD3DGeoMesh>> meshes;
  int32_t zone_count = 0;
  bool zones_listed = false;
};

// Elementary operations on points.
double GeoDirection(KSFixed px, KSFixed py, KSFixed qx, KSFixed qy);
void GeoAddNeighbour(PD3DGeoMeshPointEntry& p, const PD3DAltitudeConnectionEntry& entry);
PD3DAltitudeConnectionEntry* GeoFindNeighbour(PD3DGeoMeshPointEntry& p, int32_t id);
struct GeoNextNeighbour {
  PD3DAltitudeConnectionEntry* entry = nullptr;
  double gap = 0;
  bool both_boundary = false;
};
// Nothing (gap 0) when p has no entry for id or fewer than two entries.
std::optional<GeoNextNeighbour> GeoNextNeighbourAfter(PD3DGeoMeshPointEntry& p, int32_t id);
bool GeoReplacementValid(PD3DGeoMeshPointEntry& p, int32_t id, double angle);
bool GeoReplaceNeighbour(PD3DGeoMeshPointEntry& p, int32_t id,
                         const PD3DAltitudeConnectionEntry& entry);
void GeoSetAltitude(PD3DGeoMeshPointEntry& p, double altitude);
const PD3DGeoMeshProjected3DPointRef* GeoReferenceAt(const PD3DGeoMesh& mesh,
                                                     const PD3DGeoMeshPointEntry& p,
                                                     double altitude);
int32_t GeoVertexIndexAt(const PD3DGeoMeshPointEntry& p, double altitude);
int32_t GeoVertexIndexTowards(const PD3DGeoMesh& mesh, PD3DGeoMeshPointEntry& q, int32_t p);

// Zone geography.
struct GeoQuadrant {
  bool upper = false;
  bool left = false;
};
std::optional<GeoQuadrant> PD3DGeoRectQuadrant(const KSFixedRect& rect, KSFixed x, KSFixed y);
struct GeoPointResult {
  GeoPosition position;
  bool found_here = false;
  bool found = false;
};
// May move (x, y) inward when search finds the position further in.
GeoPointResult PD3DGeoZonePointToGeo(const PD3DGeoZoneContext& context, const KSFixedRect& rect,
                                     KSFixed& x, KSFixed& y, bool search, bool upper, bool left);
void PD3DGeoGeodeticToECEF(double altitude, double latitude, double longitude,
                           const double offset[3], double out[3]);

// Setting a mesh up and building its initial nine points.
bool PD3DGeoMeshInit(PD3DGeoMesh& mesh, PD3DGeoZoneContext& context, CosObj zone,
                     const KSFixedRect& rect);
bool PD3DGeoZoneSetSystems(const PD3DGeoMesh& mesh, PD3DGeoZoneContext& context);
bool PD3DGeoMeshBuildInitial(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context);
bool PD3DGeoMeshComputeExtent(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context);
bool PD3DGeoMeshComputeBounds(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context);

// Refinement.
bool PD3DGeoMeshRefine(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context, int32_t density);
// The tolerance in degrees for the mesh's bounds and extent and the density setting.
double GeoRefineTolerance(const PD3DGeoMesh& mesh, int32_t density);
bool PD3DGeoMeshResolveGeo(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context);
std::optional<int32_t> PD3DGeoMeshSplitEdge(PD3DGeoMesh& mesh,
                                            const PD3DNewInterpolatedPointEntry& candidate);
bool PD3DGeoPointSetGeo(PD3DGeoMeshPointEntry& p, const PD3DGeoZoneContext& context,
                        const PD3DGeoMesh& mesh, double altitude, const GeoPosition* given);
struct GeoInterpolation {
  bool ready = false;
  double altitude = 0;
  double latitude = 0;
  double longitude = 0;
};
std::optional<GeoInterpolation> PD3DGeoInterpolateFromParents(PD3DGeoMesh& mesh,
                                                              PD3DGeoMeshPointEntry& m,
                                                              bool from_vertices);

}  // namespace zolf::geo
