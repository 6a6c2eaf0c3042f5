// A mesh sent whole in resolution updates after an empty base mesh, as a common mesh editor
// writes it: loaded, checked as a closed L prism and drawn; and the same file damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "bit_coder.h"
#include "l_prism_sample.h"
#include "progressive.h"
#include "render.h"
#include "scene.h"
#include "silhouette.h"

namespace dovra {
namespace {

using namespace testing;
using namespace update_context;

const BaseMesh& PrismMesh(const Scene& scene) { return scene.meshes.at("MyVcgMesh01").mesh; }

bool InL(double x, double y) {
  return (x >= 0 && x <= 6 && y >= 0 && y <= 3) || (x >= 0 && x <= 3 && y >= 0 && y <= 6);
}

// Every corner of a face names a position and a colour the mesh has.
void ExpectIndicesHold(const BaseMesh& mesh) {
  for (const MeshFace& face : mesh.faces) {
    for (const MeshCorner& c : face.corners) {
      EXPECT_LT(c.position, mesh.positions.size());
      EXPECT_LT(c.diffuse, mesh.diffuse_colours.size());
    }
  }
}

TEST(ProgressiveMesh, ResolutionUpdatesBuildTheWholePrism) {
  Scene scene;
  ASSERT_TRUE(LoadScene(kLPrismProgressive, scene));
  EXPECT_EQ(scene.flags, 0u);
  const BaseMesh& mesh = PrismMesh(scene);
  ASSERT_EQ(mesh.positions.size(), 12u);
  ASSERT_EQ(mesh.faces.size(), 20u);
  ASSERT_EQ(mesh.diffuse_colours.size(), 60u);
  ExpectIndicesHold(mesh);

  // The positions are the L's twelve corners, each once.
  std::set<std::array<int, 3>> corners;
  for (const auto& p : mesh.positions) {
    const std::array<int, 3> at = {static_cast<int>(std::lround(p[0])),
                                   static_cast<int>(std::lround(p[1])),
                                   static_cast<int>(std::lround(p[2]))};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], at[k], 0.01);
    EXPECT_TRUE(InL(at[0], at[1]) && (at[2] == 20 || at[2] == 23));
    corners.insert(at);
  }
  EXPECT_EQ(corners.size(), 12u);

  // Closed and turned one way: each edge is met once each way round, and no face is flat.
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (const MeshFace& face : mesh.faces) {
    for (int c = 0; c < 3; ++c) {
      ++edges[{face.corners[c].position, face.corners[(c + 1) % 3].position}];
    }
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
  }

  // The red of the same model written whole, throughout, and each corner has a colour of its own.
  std::set<uint32_t> used;
  for (const MeshFace& face : mesh.faces) {
    for (const MeshCorner& c : face.corners) used.insert(c.diffuse);
  }
  EXPECT_EQ(used.size(), 60u);
  for (const auto& colour : mesh.diffuse_colours) {
    EXPECT_NEAR(colour[0], 1, 1e-3);
    EXPECT_NEAR(colour[1], 0, 1e-3);
    EXPECT_NEAR(colour[2], 0, 1e-3);
    EXPECT_NEAR(colour[3], 1, 1e-3);
  }
}

TEST(ProgressiveMesh, DrawsTheLFromAhead) {
  Scene scene;
  ASSERT_TRUE(LoadScene(kLPrismProgressive, scene));
  // Ahead of the L's middle, looking along +z at its near face (z = 20), which hides the far one.
  Camera camera;
  camera.c2w[3] = {3, 3, 0};
  camera.field_of_view = 2 * std::atan(0.3);
  RenderSettings settings;
  settings.background = {0, 0, 0};
  std::vector<uint8_t> pixels;
  Render(scene, camera, settings, kWidth, kHeight, pixels);
  ExpectSilhouette(pixels, Silhouette(camera, 20, InL),
                   [](const uint8_t* bgra) { return bgra[0] + bgra[1] + bgra[2] > 60; });
}

std::vector<uint8_t> WithContinuation(size_t keep_bytes, size_t changed_at, uint8_t value) {
  std::vector<uint8_t> file(std::begin(kLPrismProgressive), std::end(kLPrismProgressive));
  const size_t data = kLPrismContinuation + 12;
  if (changed_at < keep_bytes) file[data + changed_at] = value;
  file.resize(data + keep_bytes);
  file.resize((file.size() + 3) & ~size_t{3});
  const uint32_t size = static_cast<uint32_t>(keep_bytes);
  std::copy_n(reinterpret_cast<const uint8_t*>(&size), 4, file.begin() + kLPrismContinuation + 4);
  return file;
}

TEST(ProgressiveMesh, DamagedContinuationKeepsTheUpdatesBeforeIt) {
  struct Case {
    const char* what;
    size_t keep_bytes, changed_at;
    uint8_t value;
    size_t fewest, most;  // positions kept
  };
  // The data: the mesh's name (2 + 11 bytes), the chain index, the start and end resolutions
  // as plain values, then the updates, coded.
  const Case cases[] = {
      {"cut in its updates", 300, 1000, 0, 1, 11},
      {"cut near its start", 40, 1000, 0, 0, 3},
      {"starting at a resolution the mesh is not at", 434, 17, 1, 0, 0},
      {"ending past the declared positions", 434, 21, 13, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    ASSERT_TRUE(LoadScene(WithContinuation(c.keep_bytes, c.changed_at, c.value), scene));
    EXPECT_EQ(scene.flags, uint32_t{Scene::kDamaged});
    const BaseMesh& mesh = PrismMesh(scene);
    EXPECT_GE(mesh.positions.size(), c.fewest);
    EXPECT_LE(mesh.positions.size(), c.most);
    ExpectIndicesHold(mesh);
  }
}

TEST(ProgressiveMesh, UpdatesOfAMeshWithNormalsArePassedOver) {
  // Its updates would carry normals, which are not read: no mesh is better than a wrong one.
  std::vector<uint8_t> file(std::begin(kLPrismProgressive), std::end(kLPrismProgressive));
  file[kLPrismDeclarationAttributes] = 0;
  Scene scene;
  ASSERT_TRUE(LoadScene(file, scene));
  EXPECT_EQ(scene.flags, 0u);
  EXPECT_TRUE(PrismMesh(scene).positions.empty());
}

// Writes a continuation's updates as the reader reads them, for meshes without normals whose one
// shading has a diffuse colour at each corner.
class Continuation {
 public:
  // Updates from the resolution `start` to `end`.
  Continuation(uint32_t start, uint32_t end) : positions_(start) {
    writer_.WriteString("m");
    for (uint32_t v : {0u, start, end}) writer_.WriteU32(v);
  }

  // One update: its split position, `colours` new colours equal to the split position's, and
  // `faces` new faces (split, new, third) whose corners keep the colours their positions have.
  // The first face names its third position; the rest repeat it from the local list.
  void Update(uint32_t split, uint16_t colours, uint32_t faces = 0, uint32_t third = 0) {
    writer_.WriteCompressedU32(kStaticFull + positions_, split);
    writer_.WriteCompressedU16(kColourCount, colours);
    for (uint16_t i = 0; i < colours; ++i) {
      writer_.WriteCompressedU8(kColourSign, 0);
      for (uint32_t k = 0; k < 4; ++k) writer_.WriteCompressedU32(kColourDifference + k, 0);
    }
    writer_.WriteCompressedU16(kSpecularCount, 0);
    writer_.WriteCompressedU16(kTextureCount, 0);
    writer_.WriteCompressedU32(kFaceCount, faces);
    for (uint32_t f = 0; f < faces; ++f) {
      writer_.WriteCompressedU32(kFaceShading, 0);
      writer_.WriteCompressedU8(kOrientation, 1);
      writer_.WriteCompressedU8(kThirdKind, f == 0 ? 2 : 1);
      if (f == 0) {
        writer_.WriteCompressedU32(kStaticFull + positions_, third);
      } else {
        writer_.WriteCompressedU32(kLocalThird, 0);
      }
    }
    for (uint32_t f = 0; f < faces; ++f) writer_.WriteCompressedU8(kCornerShares, 7);
    writer_.WriteCompressedU8(kPositionSign, 0);
    for (uint32_t k = 0; k < 3; ++k) writer_.WriteCompressedU32(kPositionDifference + k, 1);
    ++positions_;
  }

  std::vector<uint8_t> Finish() { return writer_.Finish(); }

 private:
  BitWriter writer_;
  uint32_t positions_;
};

MeshDeclaration Declared() {
  MeshDeclaration d;
  d.name = "m";
  d.attributes = MeshDeclaration::kExcludeNormals;
  d.faces = d.positions = d.diffuse_colours = 1u << 20;
  d.shadings.push_back({MeshShading::kDiffuseColours, {}, 0});
  for (float& q : d.inverse_quantisation) q = 1;
  return d;
}

ProgressiveResult Apply(const std::vector<uint8_t>& data, BaseMesh& mesh) {
  uint64_t work = 0;
  return ApplyProgressiveMesh({kProgressiveMeshBlock, data, {}}, Declared(), mesh, work);
}

TEST(ProgressiveMesh, ACornerWithNoColourToKeepIsDamage) {
  // The third update's face keeps its corners' colours, but no position has one and the update
  // brings none: it is left out, and the mesh keeps the two positions before it.
  // Three updates, the third adding the face (0, 2, 1) and as many colours as it is given.
  const auto triangle = [](uint16_t colours) {
    Continuation c(0, 3);
    c.Update(0, 0);
    c.Update(0, 0);
    c.Update(0, colours, 1, 1);
    return c.Finish();
  };
  BaseMesh mesh;
  EXPECT_EQ(Apply(triangle(0), mesh), ProgressiveResult::kDamaged);
  EXPECT_EQ(mesh.positions.size(), 2u);
  EXPECT_TRUE(mesh.faces.empty());

  // With a colour of its own, the same face is read.
  BaseMesh read;
  EXPECT_EQ(Apply(triangle(1), read), ProgressiveResult::kApplied);
  ASSERT_EQ(read.faces.size(), 1u);
  ExpectIndicesHold(read);
}

TEST(ProgressiveMesh, NoFaceIsAddedPastTheDeclaredCount) {
  // A mesh may have more faces than its declaration counts when a later declaration of its name
  // took it over: an update then adds none.
  BaseMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.diffuse_colours = {{1, 0, 0, 1}};
  mesh.faces.resize(2, MeshFace{0, {{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}}});
  MeshDeclaration declaration = Declared();
  declaration.faces = 1;
  Continuation c(3, 5);
  c.Update(0, 0);        // position 3, in no face
  c.Update(3, 1, 1, 2);  // the face (3, 4, 2)
  const std::vector<uint8_t> data = c.Finish();
  uint64_t work = 0;
  EXPECT_EQ(ApplyProgressiveMesh({kProgressiveMeshBlock, data, {}}, declaration, mesh, work),
            ProgressiveResult::kDamaged);
  EXPECT_EQ(mesh.faces.size(), 2u);
  EXPECT_EQ(mesh.positions.size(), 4u);
}

TEST(ProgressiveMesh, FacesAddedAreHeldToABitEachOverTheContinuation) {
  // Each update adds 300 repeated faces for a few bits, within the bytes left after it, but
  // together they would make far more faces than the block has bits: they stop at that.
  constexpr uint32_t kRounds = 40;
  Continuation c(0, 2 + 2 * kRounds);
  c.Update(0, 1);
  c.Update(0, 0);
  for (uint32_t r = 0; r < kRounds; ++r) {
    c.Update(0, 0);                  // a position in no face
    c.Update(2 + 2 * r, 1, 300, 1);  // split off it
  }
  const std::vector<uint8_t> data = c.Finish();
  BaseMesh mesh;
  EXPECT_EQ(Apply(data, mesh), ProgressiveResult::kDamaged);
  EXPECT_GT(mesh.faces.size(), 0u);
  EXPECT_LE(mesh.faces.size(), data.size() * 8);
  ExpectIndicesHold(mesh);
}

TEST(ProgressiveMesh, ContinuationsOfOneMeshShareTheirWork) {
  // Each continuation indexes the mesh's faces before its first update: many small ones on a
  // large mesh stop at the mesh's work limit, keeping the updates before it.
  BaseMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.diffuse_colours = {{1, 0, 0, 1}};
  mesh.faces.resize(1u << 16, MeshFace{0, {{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}}});
  const MeshDeclaration declaration = Declared();
  uint64_t work = 0;
  constexpr uint32_t kBlocks = 1024;
  uint32_t applied = 0;
  for (uint32_t b = 0; b < kBlocks; ++b) {
    const uint32_t at = static_cast<uint32_t>(mesh.positions.size());
    Continuation c(at, at + 1);
    c.Update(0, 0);
    const std::vector<uint8_t> data = c.Finish();
    const ProgressiveResult result =
        ApplyProgressiveMesh({kProgressiveMeshBlock, data, {}}, declaration, mesh, work);
    if (result != ProgressiveResult::kApplied) {
      EXPECT_EQ(result, ProgressiveResult::kDamaged);
      break;
    }
    ++applied;
  }
  EXPECT_LT(applied, kBlocks);
  EXPECT_GT(applied, kBlocks / 4);  // a mesh of this size may still take hundreds of them
  EXPECT_EQ(mesh.positions.size(), 3u + applied);
  EXPECT_LE(work, kMaxUpdateWork + 3 * mesh.faces.size() + mesh.positions.size());
}

}  // namespace
}  // namespace dovra
