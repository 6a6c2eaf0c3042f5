/*
 * Checks the triangle mesh that drapes one page over the earth's ellipsoid. Each test starts from
 * PageMesh, then runs the steps in the order they depend on: refine if wanted, project the points
 * to vertices, compute normals from those vertices, fill the run-time record, release it. Points
 * and vertices are tied by the references that projection stores in the points, and the filled
 * record is then read back as flat arrays of floats and indices.
 */
#include "geospatial/mesh_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "values/geometry/fixed.h"

namespace zolf::geo {
namespace {

// 65536 units make one point, so Fx(100) is 6553600 and Fx(0.5) is 32768. The cast drops any finer
// fraction.
constexpr KSFixed Fx(double points) { return static_cast<KSFixed>(points * 65536); }

// Page coordinates grow upwards, so top is the larger number: the page here is (0, 100, 100, 0).
KSFixedRect Rect(double left, double top, double right, double bottom) {
  return {Fx(left), Fx(top), Fx(right), Fx(bottom)};
}

// A whole page of 100 x 100 points with no zone: the synthetic patch.
struct PageMesh {
  // The context has to be filled before PD3DGeoMeshInit reads it. A constructor cannot use
  // ASSERT_TRUE, which returns, so a failed init is recorded and the test runs on. The texture
  // frame equals the page, which makes u = x / 100 and v = y / 100.
  PageMesh() {
    context.page_number = 0;
    context.crop_box = Rect(0, 100, 100, 0);
    EXPECT_TRUE(PD3DGeoMeshInit(mesh, context, CosNewNull(), Rect(0, 100, 100, 0)));
    PD3DGeoMeshSetTextureFrame(mesh, Rect(0, 100, 100, 0));
  }
  PD3DGeoMesh mesh;
  PD3DGeoZoneContext context;
};

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(GeoMeshGeometry, NineInitialPointsGiveNineVerticesAndFourFaces) {
  PageMesh page;
  PD3DGeoMesh& mesh = page.mesh;
  ASSERT_TRUE(PD3DGeoMeshProject(mesh, page.context));
  ASSERT_EQ(mesh.vertices.size(), 9u);
  for (const auto& p : mesh.points) {
    ASSERT_EQ(p->references.size(), 1u);
    // The vertex is found through the point's reference, so the test does not rely on vertices and
    // points having the same order. A point at x = 50 must carry u = 0.5.
    const PD3DGeoMeshProjected3DPoint& v = mesh.vertices[p->references[0].vertex];
    EXPECT_NEAR(v.u, KSFixedToDouble(p->x) / 100, 1e-12);
    EXPECT_NEAR(v.v, KSFixedToDouble(p->y) / 100, 1e-12);
  }
  // Projecting again finds the references made.
  EXPECT_FALSE(PD3DGeoMeshProject(mesh, page.context));
  // Needs the vertices made by the projection above.
  ASSERT_TRUE(PD3DGeoMeshComputeNormals(mesh));
  for (const auto& p : mesh.points) {
    const PD3DGeoMeshProjected3DPoint& v = mesh.vertices[p->references[0].vertex];
    EXPECT_NEAR(std::sqrt(Dot(v.normal, v.normal)), 1, 1e-9);
    // Cosine of the angle between the normal and the line from the earth's centre. 0.95 allows
    // about 18 degrees at the edge points, 0.999 under 3 degrees at the centre, whose id is 1.
    const double outward = Dot(v.normal, v.ecef) / std::sqrt(Dot(v.ecef, v.ecef));
    if (p->neighbours.size() == 2) {
      // A corner's two terms cancel: the zero sum gives (0, 0, 1).
      EXPECT_EQ(v.normal[2], 1);
    } else {
      EXPECT_GT(outward, p->id == 1 ? 0.999 : 0.95) << p->id;
    }
  }
  EXPECT_EQ(PD3DGeoMeshCountFaces(mesh), 4u);

  XyvoMeshRecord record;
  ASSERT_TRUE(PD3DGeoMeshFillRuntimeMesh(mesh, record, "Material0", 0, 2));
  EXPECT_STREQ(record.name, "Mesh0.2");
  EXPECT_STREQ(record.material_names[0], "Material0");
  EXPECT_EQ(record.vertex_count, 9u);
  EXPECT_EQ(record.normal_count, 9u);
  EXPECT_EQ(record.face_count, 4u);
  EXPECT_EQ(record.vertices_per_face, 3u);
  std::set<uint32_t> used;
  // Three indices a face, so four faces give 12 entries, each below the vertex count.
  for (uint32_t i = 0; i < 3 * record.face_count; ++i) {
    EXPECT_LT(record.face_positions[i], 9u);
    // Positions, normals and texture coordinates hold one entry per vertex, so one index serves
    // all three arrays.
    EXPECT_EQ(record.face_normals[i], record.face_positions[i]);
    EXPECT_EQ(record.face_textures[i], record.face_positions[i]);
    used.insert(record.face_positions[i]);
  }
  for (uint32_t f = 0; f < record.face_count; ++f) {
    EXPECT_EQ(record.face_materials[f], 0u);
    // Counter-clockwise seen from outside: the face normal points away from the centre.
    const float* a = record.positions + 3 * record.face_positions[3 * f];
    const float* b = record.positions + 3 * record.face_positions[3 * f + 1];
    const float* c = record.positions + 3 * record.face_positions[3 * f + 2];
    // u and w are the edges from a to b and from a to c, and n is their cross product. Positions
    // are measured from the earth's centre, so a itself points outwards and n · a > 0 proves the
    // winding. Swapping two corners of a face would turn the sign.
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    const double at[3] = {a[0], a[1], a[2]};
    EXPECT_GT(Dot(n, at), 0) << f;
  }
  // Nine vertices less four corners: the centre and the four edge middles.
  EXPECT_EQ(used.size(), 5u);  // the corners take part in no face yet
  PD3DGeoMeshReleaseRuntimeMesh(record);
  EXPECT_EQ(record.name, nullptr);
}

TEST(GeoMeshGeometry, RefinedMeshesCoverThePageOnTheEllipsoid) {
  PageMesh page;
  PD3DGeoMesh& mesh = page.mesh;
  ASSERT_TRUE(PD3DGeoMeshRefine(mesh, page.context, 400));
  ASSERT_TRUE(PD3DGeoMeshProject(mesh, page.context));
  ASSERT_TRUE(PD3DGeoMeshComputeNormals(mesh));
  XyvoMeshRecord record;
  ASSERT_TRUE(PD3DGeoMeshFillRuntimeMesh(mesh, record, "Material3", 3, 0));
  // Filling relies on one vertex per point, so the two counts agree after refinement as well.
  EXPECT_EQ(record.vertex_count, mesh.points.size());
  EXPECT_GT(record.face_count, 4u);
  // Each starts at the opposite end of the range, so the checks after the loop pass only if
  // vertices on both page edges were really seen.
  double u_min = 1, u_max = 0;
  for (uint32_t i = 0; i < record.vertex_count; ++i) {
    const float* p = record.positions + 3 * i;
    // WGS 1984: within the radii of the ellipsoid.
    const double r = std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
    // The metre of slack covers rounding: floats of this size are half a metre apart.
    EXPECT_GT(r, 6356752.0 - 1);
    EXPECT_LT(r, 6378137.0 + 1);
    u_min = std::min<double>(u_min, record.texture_coordinates[3 * i]);
    u_max = std::max<double>(u_max, record.texture_coordinates[3 * i]);
    // Texture coordinates take three floats a vertex, the third being zero.
    EXPECT_EQ(record.texture_coordinates[3 * i + 2], 0);
  }
  EXPECT_EQ(u_min, 0);
  EXPECT_EQ(u_max, 1);
  PD3DGeoMeshReleaseRuntimeMesh(record);
}

TEST(GeoMeshGeometry, APointWithTwoVerticesCannotBeFilled) {
  PageMesh page;
  PD3DGeoMesh& mesh = page.mesh;
  // One neighbour entry of the centre at another altitude gives it a second vertex.
  PD3DGeoMeshPointEntry* centre = mesh.Point(1);
  ASSERT_NE(centre, nullptr);
  centre->neighbours.front().altitude_there = 10;
  ASSERT_TRUE(PD3DGeoMeshProject(mesh, page.context));
  EXPECT_EQ(centre->references.size(), 2u);
  // Nine points with one vertex each and one more for the centre at altitude 10.
  EXPECT_EQ(mesh.vertices.size(), 10u);
  XyvoMeshRecord record;
  // The record has room for one vertex per point, so a point with two references makes the fill
  // fail. Releasing the record afterwards is still allowed.
  EXPECT_FALSE(PD3DGeoMeshFillRuntimeMesh(mesh, record, "Material0", 0, 0));
  PD3DGeoMeshReleaseRuntimeMesh(record);
  PD3DGeoMesh empty;
  // An empty mesh projects with true and has no faces, whereas projecting a finished mesh a second
  // time gives false.
  EXPECT_TRUE(PD3DGeoMeshProject(empty, page.context));
  EXPECT_EQ(PD3DGeoMeshCountFaces(empty), 0u);
}

}  // namespace
}  // namespace zolf::geo
