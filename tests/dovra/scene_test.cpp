#include "scene.h"

#include <gtest/gtest.h>

#include "models.h"

namespace dovra {
namespace {

using namespace testing;

// The L plate twice, once under a group that moves it, plus a view: its resources by name, each
// instance's world transform through its parents, and the shading's material.
Bytes PlateFile() {
  Bytes file = FileStart();
  Bytes group;
  Append(group, ChainBlock("Arm", ModifierChain::kNode,
                           {{kGroupNodeBlock, NodeBlockData(kGroupNodeBlock, "Arm", "",
                                                            Translation(10, 0, 0), "")}}));
  Append(file, group);
  Append(file, ModelNodeChain("Plate", "", Translation(1, 2, 3), "PlateMesh", "Red"));
  Append(file, ModelNodeChain("Copy", "Arm", Translation(0, 5, 0), "PlateMesh", "Missing"));
  Append(file, ViewNodeChain("Front", Translation(0, 0, 10)));
  Append(file, ShaderChain("Red", {1, 0, 0}));
  Append(file, MeshBlocks("PlateMesh", LPlate()));
  return file;
}

TEST(Scene, LoadsNodesMeshesAndShading) {
  Scene scene;
  ASSERT_TRUE(LoadScene(PlateFile(), scene));
  EXPECT_EQ(scene.kind, FileKind::kU3d);
  EXPECT_EQ(scene.flags, 0u);
  ASSERT_EQ(scene.nodes.size(), 4u);
  EXPECT_EQ(scene.nodes[3].kind, kViewNodeBlock);
  const SceneMesh& mesh = scene.meshes.at("PlateMesh");
  EXPECT_EQ(mesh.mesh.positions.size(), 8u);
  ASSERT_EQ(mesh.mesh.faces.size(), 6u);
  EXPECT_EQ(mesh.mesh.faces[5].corners[2].position, 6u);

  const size_t plate = scene.FindNode("Plate"), copy = scene.FindNode("Copy");
  EXPECT_EQ(scene.MaterialFor(plate, 0).diffuse[0], 1.0f);
  EXPECT_EQ(scene.MaterialFor(plate, 0).diffuse[1], 0.0f);
  EXPECT_EQ(scene.MaterialFor(copy, 0).diffuse[1], 0.75f);  // unknown shader: default grey
  EXPECT_EQ(scene.FindNode("Nobody"), scene.nodes.size());

  ASSERT_EQ(scene.instances.size(), 4u);
  for (const Instance& instance : scene.instances) {
    if (instance.node == copy) {
      EXPECT_EQ(instance.world[12], 10.0f);
      EXPECT_EQ(instance.world[13], 5.0f);
    }
    if (instance.node == plate) {
      EXPECT_EQ(instance.world[14], 3.0f);
    }
  }
}

TEST(Scene, KindsAndDamage) {
  Scene scene;
  const Bytes prc = {'P', 'R', 'C', 0, 1, 2};
  ASSERT_TRUE(LoadScene(prc, scene));
  EXPECT_EQ(scene.kind, FileKind::kPrc);
  EXPECT_TRUE(scene.nodes.empty());
  EXPECT_FALSE(LoadScene(Bytes{'%', 'P', 'D', 'F'}, scene));
  EXPECT_FALSE(LoadScene(Bytes{}, scene));

  // Cut inside the base mesh: the nodes and declarations read before it stay.
  Bytes cut = PlateFile();
  cut.resize(cut.size() - 10);
  ASSERT_TRUE(LoadScene(cut, scene));
  EXPECT_EQ(scene.flags, Scene::kDamaged);
  EXPECT_EQ(scene.nodes.size(), 4u);
  EXPECT_TRUE(scene.meshes.at("PlateMesh").mesh.faces.empty());

  // A base mesh that continues no declaration is damage too.
  Bytes orphan = FileStart();
  Append(orphan, BaseMeshBlock("Lost", LPlate()));
  ASSERT_TRUE(LoadScene(orphan, scene));
  EXPECT_EQ(scene.flags, Scene::kDamaged);
  EXPECT_TRUE(scene.meshes.empty());
}

// Nodes that are each other's parents, or a lattice where every node hangs from both nodes
// before it, are bounded by depth and by the instance limit.
TEST(Scene, HostileHierarchies) {
  Bytes loop = FileStart();
  Append(loop, ModelNodeChain("A", "B", kIdentity, "", ""));
  Append(loop, ModelNodeChain("B", "A", kIdentity, "", ""));
  Scene scene;
  ASSERT_TRUE(LoadScene(loop, scene));
  EXPECT_TRUE(scene.instances.empty());

  Bytes lattice = FileStart();
  Append(lattice, ModelNodeChain("N0", "", kIdentity, "", ""));
  Append(lattice, ModelNodeChain("N1", "", kIdentity, "", ""));
  for (int i = 2; i < 40; ++i) {
    Bytes data;
    PutString(data, "N" + std::to_string(i));
    PutU32(data, 2);
    for (int p : {i - 1, i - 2}) {
      PutString(data, "N" + std::to_string(p));
      for (float v : kIdentity) PutF32(data, v);
    }
    PutString(data, "");
    Append(lattice, ChainBlock("N", ModifierChain::kNode, {{kGroupNodeBlock, data}}));
  }
  ASSERT_TRUE(LoadScene(lattice, scene));
  EXPECT_EQ(scene.instances.size(), kMaxInstances);
  EXPECT_EQ(scene.flags, Scene::kDamaged);
}

}  // namespace
}  // namespace dovra
