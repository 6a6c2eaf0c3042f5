/*
 * Turns the points of a refined mesh into vertices, normals and triangles, then copies them into
 * the flat arrays of a run-time record. The calls build on each other: the texture frame supplies
 * the crop origin and inverse sizes that projection uses for u and v, the normals read the
 * projected positions, and the fill copies both. A point can own several vertices, told apart by
 * altitude, and its references hold their indices in mesh.vertices. Counting and filling share one
 * walk over the neighbour lists, so the face arrays can be sized before they are written.
 */
#include "geospatial/mesh_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

#include "values/geometry/fixed.h"
#include "zolf/memory.h"

namespace zolf::geo {
namespace {

// Bounds the passes over pending points. A point resolved early in a pass already serves later
// ones in the same pass, so only chains of parents that run against the list order use up passes.
constexpr int kResolvingPasses = 100;
constexpr std::size_t kNameSize = 256;

// Exact comparison works because a reference stores the very altitude taken from a neighbour
// entry, with no arithmetic in between.
bool HasVertexAt(const PD3DGeoMeshPointEntry& p, double altitude) {
  return std::any_of(
      p.references.begin(), p.references.end(),
      [&](const PD3DGeoMeshProjected3DPointRef& r) { return r.altitude == altitude; });
}

// Makes one vertex per distinct altitude of the point. A point without neighbours succeeds with no
// vertex; one that already has references fails, so no point is projected twice. given is the
// position interpolated from the parents, or null for a point that is not pending.
bool ProjectPoint(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context, PD3DGeoMeshPointEntry& p,
                  const GeoPosition* given) {
  if (p.neighbours.empty()) return true;
  if (!p.references.empty()) return false;
  std::vector<double> altitudes;
  // Both ends of each connection count. Entries (10, 10) and (10, 25) give the list 10, 10, 10,
  // 25, and the HasVertexAt test reduces it to two vertices, at 10 and 25.
  for (const PD3DAltitudeConnectionEntry& e : p.neighbours) {
    altitudes.push_back(e.altitude_here);
    altitudes.push_back(e.altitude_there);
  }
  for (const double altitude : altitudes) {
    if (HasVertexAt(p, altitude)) continue;
    if (!PD3DGeoPointSetGeo(p, context, mesh, altitude, given)) return false;
    PD3DGeoMeshProjected3DPoint vertex;
    // The number doubles as the index in mesh.vertices, which holds only if that vector was empty
    // when next_vertex was set to 0.
    vertex.vertex = mesh.next_vertex++;
    vertex.altitude = altitude;
    PD3DGeoGeodeticToECEF(altitude, p.latitude, p.longitude, mesh.offset, vertex.ecef);
    // With a crop box from 100 to 300, inverse_width is 0.005, and x = 150 gives u = 50 * 0.005 =
    // 0.25.
    vertex.u = (KSFixedToDouble(p.x) - KSFixedToDouble(mesh.crop_left)) * mesh.inverse_width +
               mesh.u_offset;
    vertex.v = (KSFixedToDouble(p.y) - KSFixedToDouble(mesh.crop_bottom)) * mesh.inverse_height +
               mesh.v_offset;
    vertex.x = p.x;
    vertex.y = p.y;
    mesh.vertices.push_back(vertex);
    p.references.push_back({altitude, p.latitude, p.longitude, vertex.vertex, p.x, p.y});
  }
  return true;
}

struct Vector3 {
  double x = 0, y = 0, z = 0;
};

Vector3 Between(const double from[3], const double to[3]) {
  return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

// The unit vector, or (0, 0, 1) for the zero vector.
Vector3 Normalised(Vector3 v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) return {0, 0, 1};
  return {v.x / length, v.y / length, v.z / length};
}

bool WithinVertices(const PD3DGeoMesh& mesh, int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < mesh.vertices.size();
}

// A triangle by point ids, not vertex indices. The altitude is kept because p may have several
// vertices and the fill must choose one.
struct Face {
  int32_t p, q, r;
  double altitude;  // of the entry at p's end
};

// Every candidate triangle, in the order of the walk; false when a neighbour lies beyond the
// points.
bool Candidates(PD3DGeoMesh& mesh, std::vector<Face>& faces, bool counting) {
  // Points whose neighbour lists have been walked. Skipping them yields a triangle once, from its
  // first point: with points 1, 2, 3 the face comes from 1, and the lists of 2 and 3 then meet 1
  // in done.
  std::set<int32_t> done;
  const auto points = static_cast<int32_t>(mesh.points.size());
  for (const auto& owned : mesh.points) {
    PD3DGeoMeshPointEntry& p = *owned;
    for (const PD3DAltitudeConnectionEntry& e : p.neighbours) {
      const int32_t q = e.neighbour;
      if (done.count(q)) continue;
      if (counting && q > points) return false;
      const auto next = GeoNextNeighbourAfter(p, q);
      // An angle of pi or more cannot be the corner of a triangle. The negated comparison also
      // drops a gap that is not a number.
      if (!next || !next->entry || !(next->gap < std::numbers::pi) || next->both_boundary) continue;
      const int32_t r = next->entry->neighbour;
      if (done.count(r)) continue;
      // These tests run only while counting, so the fill's walk finds the same faces or more,
      // never fewer. PD3DGeoMeshFillRuntimeMesh compares the two numbers before it writes.
      if (counting) {
        PD3DGeoMeshPointEntry* qp = mesh.Point(q);
        if (!qp || !GeoFindNeighbour(*qp, r) || r == p.id || r == q) continue;
      }
      faces.push_back({p.id, q, r, e.altitude_here});
    }
    done.insert(p.id);
  }
  return true;
}

// Zeroed; null when the memory cannot be had.
template <class T>
T* Allocate(std::size_t count) {
  // At least one element is requested, so a count of 0 does not ask for an empty block, whose null
  // result would look like a failure.
  const std::size_t size = std::max<std::size_t>(count, 1) * sizeof(T);
  void* block = KSmalloc(size);
  if (block) std::memset(block, 0, size);
  return static_cast<T*>(block);
}

}  // namespace

// The box may have its corners in either order; the smaller coordinates become the origin.
void PD3DGeoMeshSetTextureFrame(PD3DGeoMesh& mesh, const KSFixedRect& box) {
  const KSFixed left = std::min(box.left, box.right);
  const KSFixed bottom = std::min(box.bottom, box.top);
  mesh.crop_left = left;
  mesh.crop_bottom = bottom;
  // The subtraction is done in 64 bits because two KSFixed values can lie further apart than one
  // KSFixed can hold.
  mesh.crop_width = SaturateFixed(std::abs(int64_t{box.right} - box.left));
  mesh.crop_height = SaturateFixed(std::abs(int64_t{box.top} - box.bottom));
  mesh.u_offset = 0;
  mesh.v_offset = 0;
  // An empty box gets the factor 1, which keeps infinities out of u and v.
  mesh.inverse_width = mesh.crop_width == 0 ? 1.0 : 1.0 / KSFixedToDouble(mesh.crop_width);
  mesh.inverse_height = mesh.crop_height == 0 ? 1.0 : 1.0 / KSFixedToDouble(mesh.crop_height);
}

// Projects the points that have their own position first, then repeats passes over the pending
// ones, whose parents may be pending too. Failure leaves the vertices made so far in the mesh.
bool PD3DGeoMeshProject(PD3DGeoMesh& mesh, const PD3DGeoZoneContext& context) {
  if (mesh.points.empty()) return true;
  mesh.next_vertex = 0;
  for (auto& p : mesh.points) {
    if (!p->pending && !ProjectPoint(mesh, context, *p, nullptr)) return false;
  }
  for (int pass = 0; pass < kResolvingPasses; ++pass) {
    bool waiting = false;
    for (auto& p : mesh.points) {
      if (!p->pending) continue;
      // Once projected, a point must no longer be pending in the next pass, since ProjectPoint
      // refuses a point that has references.
      const auto interpolated = PD3DGeoInterpolateFromParents(mesh, *p, true);
      if (!interpolated) return false;
      if (!interpolated->ready) {
        waiting = true;
        continue;
      }
      const GeoPosition given{interpolated->longitude, interpolated->latitude};
      if (!ProjectPoint(mesh, context, *p, &given)) return false;
    }
    if (!waiting) return true;
  }
  // Something still waits after the last pass, as it would if parents depended on each other in a
  // circle.
  return false;
}

// Sums, for each vertex, the unit normals between successive neighbours at its altitude, so a
// large triangle weighs no more than a small one. Needs the vertices from PD3DGeoMeshProject.
bool PD3DGeoMeshComputeNormals(PD3DGeoMesh& mesh) {
  for (auto& owned : mesh.points) {
    PD3DGeoMeshPointEntry& p = *owned;
    for (const PD3DGeoMeshProjected3DPointRef& ref : p.references) {
      if (!WithinVertices(mesh, ref.vertex)) return false;
      PD3DGeoMeshProjected3DPoint& v = mesh.vertices[ref.vertex];
      Vector3 sum;
      bool added = false;
      for (auto e = p.neighbours.begin(); e != p.neighbours.end(); ++e) {
        if (e->altitude_here != ref.altitude) continue;
        // The last neighbour is paired with the first, since the list goes round the point.
        auto f = std::next(e);
        if (f == p.neighbours.end()) f = p.neighbours.begin();
        PD3DGeoMeshPointEntry* q = mesh.Point(e->neighbour);
        PD3DGeoMeshPointEntry* s = mesh.Point(f->neighbour);
        if (!q || !s) return false;
        const int32_t qi = GeoVertexIndexTowards(mesh, *q, p.id);
        const int32_t si = GeoVertexIndexTowards(mesh, *s, p.id);
        if (!WithinVertices(mesh, qi) || !WithinVertices(mesh, si)) return false;
        const Vector3 a = Between(v.ecef, mesh.vertices[qi].ecef);
        const Vector3 b = Between(v.ecef, mesh.vertices[si].ecef);
        const Vector3 c =
            Normalised({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
        added = true;
      }
      // A vertex made only for the far altitude of a connection matches no altitude_here, adds
      // nothing and keeps the normal it had.
      if (added) {
        // The sum is negated because the neighbours run clockwise: edges (0, 1, 0) then (1, 0, 0)
        // have the cross product (0, 0, -1), while the outward side is +z.
        const Vector3 n = Normalised({-sum.x, -sum.y, -sum.z});
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
      }
    }
  }
  return true;
}

// 0 means either no triangle or a failed walk; the fill treats both as failure.
uint32_t PD3DGeoMeshCountFaces(PD3DGeoMesh& mesh) {
  std::vector<Face> faces;
  if (!Candidates(mesh, faces, true)) return 0;
  return static_cast<uint32_t>(faces.size());
}

// The pointers in record are overwritten without being freed, and the release frees whatever they
// hold, so record must come in empty.
bool PD3DGeoMeshFillRuntimeMesh(PD3DGeoMesh& mesh, XyvoMeshRecord& record,
                                std::string_view material, int32_t page, int32_t index) {
  record.name = Allocate<char>(kNameSize);
  if (!record.name) return false;
  std::snprintf(record.name, kNameSize, "Mesh%d.%d", page, index);
  record.one = 1;
  record.vertices_per_face = 3;
  const std::size_t count = mesh.points.size();
  // The arrays are sized by points but indexed by vertex, so the totals must agree. Four points of
  // which one has two altitudes and the others one make 5 vertices, and the mesh is refused.
  if (mesh.vertices.size() != count) return false;
  record.vertex_count = record.normal_count = record.texture_count = static_cast<uint32_t>(count);
  record.zero = 0;
  record.material_count = 1;
  record.face_count = PD3DGeoMeshCountFaces(mesh);
  if (record.face_count == 0) return false;
  record.positions = Allocate<float>(3 * count);
  record.normals = Allocate<float>(3 * count);
  record.texture_coordinates = Allocate<float>(3 * count);
  record.material_names = Allocate<char*>(1);
  if (!record.positions || !record.normals || !record.texture_coordinates ||
      !record.material_names) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const PD3DGeoMeshProjected3DPoint& v = mesh.vertices[i];
    for (int k = 0; k < 3; ++k) {
      record.positions[3 * i + k] = static_cast<float>(v.ecef[k]);
      record.normals[3 * i + k] = static_cast<float>(v.normal[k]);
    }
    record.texture_coordinates[3 * i] = static_cast<float>(v.u);
    record.texture_coordinates[3 * i + 1] = static_cast<float>(v.v);
    record.texture_coordinates[3 * i + 2] = 0;
  }
  record.material_names[0] = Allocate<char>(kNameSize);
  if (!record.material_names[0]) return false;
  // copy writes no terminator; the zeroed block supplies it, as at most 255 of its 256 bytes are
  // filled.
  material.copy(record.material_names[0], std::min(material.size(), kNameSize - 1));
  const std::size_t faces = record.face_count;
  record.face_positions = Allocate<uint32_t>(3 * faces);
  record.face_normals = Allocate<uint32_t>(3 * faces);
  record.face_textures = Allocate<uint32_t>(3 * faces);
  record.face_materials = Allocate<uint32_t>(faces);
  if (!record.face_positions || !record.face_normals || !record.face_textures ||
      !record.face_materials) {
    return false;
  }
  std::vector<Face> candidates;
  Candidates(mesh, candidates, false);
  // More faces than were counted would run past the end of the face arrays.
  if (candidates.size() > faces) return false;
  for (std::size_t f = 0; f < candidates.size(); ++f) {
    const Face& face = candidates[f];
    PD3DGeoMeshPointEntry* p = mesh.Point(face.p);
    PD3DGeoMeshPointEntry* q = mesh.Point(face.q);
    PD3DGeoMeshPointEntry* r = mesh.Point(face.r);
    if (!p || !q || !r) return false;
    // Counter-clockwise: the neighbour lists run clockwise.
    const int32_t indices[3] = {GeoVertexIndexTowards(mesh, *r, face.p),
                                GeoVertexIndexTowards(mesh, *q, face.p),
                                GeoVertexIndexAt(*p, face.altitude)};
    for (int k = 0; k < 3; ++k) {
      if (indices[k] < 0 || static_cast<std::size_t>(indices[k]) >= count) return false;
      // One index serves all three arrays because positions, normals and texture coordinates are
      // stored in the same vertex order.
      const auto value = static_cast<uint32_t>(indices[k]);
      record.face_positions[3 * f + k] = value;
      record.face_normals[3 * f + k] = value;
      record.face_textures[3 * f + k] = value;
    }
  }
  return true;
}

void PD3DGeoMeshReleaseRuntimeMesh(XyvoMeshRecord& record) {
  // The name goes before the array that holds its pointer, which the loop below frees.
  if (record.material_names) KSfree(record.material_names[0]);
  for (void* block :
       {static_cast<void*>(record.name), static_cast<void*>(record.positions),
        static_cast<void*>(record.normals), static_cast<void*>(record.texture_coordinates),
        static_cast<void*>(record.material_names), static_cast<void*>(record.face_positions),
        static_cast<void*>(record.face_normals), static_cast<void*>(record.face_textures),
        static_cast<void*>(record.face_materials)}) {
    KSfree(block);
  }
  record = XyvoMeshRecord{};
}

}  // namespace zolf::geo
