#include "mesh.h"

#include <gtest/gtest.h>

#include "bit_coder.h"
#include "plain_data.h"

namespace dovra {
namespace {

using testing::BitWriter;
using testing::PutF32;
using testing::PutString;
using testing::PutU32;

// A declaration with two shadings, the second with `layers` texture layers, and a skeleton of
// `bones` bones, each with links and joints.
std::vector<uint8_t> DeclarationData(uint32_t layers, uint32_t bones = 0) {
  std::vector<uint8_t> data;
  PutString(data, "Box");
  PutU32(data, 0);
  PutU32(data, 0);  // normals present
  for (uint32_t count : {12u, 8u, 24u, 2u, 0u, 4u}) PutU32(data, count);
  PutU32(data, 2);
  PutU32(data, 0);
  PutU32(data, 0);
  PutU32(data, 0);
  PutU32(data, MeshShading::kDiffuseColours);
  PutU32(data, layers);
  for (uint32_t i = 0; i < layers; ++i) PutU32(data, 2);
  PutU32(data, 1);
  PutU32(data, 0);
  PutU32(data, 12);
  for (int i = 0; i < 3; ++i) PutU32(data, 1000);
  for (int i = 0; i < 8; ++i) PutF32(data, 0.5f);
  PutU32(data, bones);
  for (uint32_t b = 0; b < bones; ++b) {
    PutString(data, "Bone" + std::to_string(b));
    PutString(data, b == 0 ? "" : "Bone0");
    PutU32(data, Bone::kLinks | Bone::kJoints);
    for (int i = 0; i < 8; ++i) PutF32(data, 2.0f);  // length, displacement, orientation
    PutU32(data, 3);
    PutF32(data, 1.5f);
    for (int i = 0; i < 8 + 6; ++i) PutF32(data, 0.25f);  // joints, rotation limits
  }
  return data;
}

TEST(Mesh, DeclarationAndHostileLayers) {
  MeshDeclaration declaration;
  ASSERT_TRUE(ReadMeshDeclaration({kMeshDeclarationBlock, DeclarationData(1), {}}, declaration));
  EXPECT_EQ(declaration.faces, 12u);
  EXPECT_EQ(declaration.texture_coordinates, 4u);
  ASSERT_EQ(declaration.shadings.size(), 2u);
  EXPECT_EQ(declaration.shadings[1].attributes, MeshShading::kDiffuseColours);
  EXPECT_EQ(declaration.shadings[1].texture_dimensions, std::vector<uint32_t>{2});
  EXPECT_EQ(declaration.maximum_resolution, 12u);
  EXPECT_EQ(declaration.normal_tolerance, 0.5f);
  EXPECT_FALSE(ReadMeshDeclaration({kMeshDeclarationBlock, DeclarationData(9), {}}, declaration));
  for (uint32_t bones : {0u, 2u}) {
    std::vector<uint8_t> cut = DeclarationData(1, bones);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(ReadMeshDeclaration({kMeshDeclarationBlock, cut, {}}, declaration)) << bones;
  }
}

TEST(Mesh, SkeletonBonesWithLinksAndJoints) {
  MeshDeclaration declaration;
  ASSERT_TRUE(ReadMeshDeclaration({kMeshDeclarationBlock, DeclarationData(1, 2), {}}, declaration));
  ASSERT_EQ(declaration.bones.size(), 2u);
  const Bone& bone = declaration.bones[1];
  EXPECT_EQ(bone.name, "Bone1");
  EXPECT_EQ(bone.parent, "Bone0");
  EXPECT_EQ(bone.link_count, 3u);
  EXPECT_EQ(bone.link_length, 1.5f);
  EXPECT_EQ(bone.end_joint[3], 0.25f);
  EXPECT_EQ(bone.rotation_limits[5], 0.25f);
  // A bone count past what the bytes hold fails before anything is allocated for it.
  std::vector<uint8_t> data = DeclarationData(1, 0);
  data.resize(data.size() - 4);
  PutU32(data, 0x7fffffff);
  EXPECT_FALSE(ReadMeshDeclaration({kMeshDeclarationBlock, data, {}}, declaration));
}

// A base mesh of one face per shading; `position` is the last corner's position index.
std::vector<uint8_t> BaseData(uint32_t positions, uint32_t faces, uint32_t position) {
  BitWriter writer;
  writer.WriteString("Box");
  writer.WriteU32(0);
  for (uint32_t count : {faces, positions, 3u, 2u, 0u, 4u}) writer.WriteU32(count);
  const auto put_float = [&](float v) { writer.WriteU32(std::bit_cast<uint32_t>(v)); };
  for (uint32_t i = 0; i < positions * 3 + 3 * 3 + 2 * 4 + 4 * 4; ++i) put_float(i * 0.5f);
  for (uint32_t f = 0; f < faces; ++f) {
    writer.WriteCompressedU32(kShadingContext, f % 2);
    for (uint32_t c = 0; c < 3; ++c) {
      writer.WriteCompressedU32(kStaticFull + positions, c == 2 ? position : c);
      writer.WriteCompressedU32(kStaticFull + 3, c);
      if (f % 2 == 1) {
        writer.WriteCompressedU32(kStaticFull + 2, 1);
        writer.WriteCompressedU32(kStaticFull + 4, 3 - c);
      }
    }
  }
  return writer.Finish();
}

TEST(Mesh, BaseMeshFaces) {
  MeshDeclaration declaration;
  ASSERT_TRUE(ReadMeshDeclaration({kMeshDeclarationBlock, DeclarationData(1), {}}, declaration));
  const std::vector<uint8_t> data = BaseData(8, 2, 7);
  BaseMesh mesh;
  ASSERT_TRUE(ReadBaseMesh({kBaseMeshBlock, data, {}}, declaration, mesh));
  ASSERT_EQ(mesh.positions.size(), 8u);
  EXPECT_EQ(mesh.positions[1][0], 1.5f);
  ASSERT_EQ(mesh.diffuse_colours.size(), 2u);
  ASSERT_EQ(mesh.faces.size(), 2u);
  EXPECT_EQ(mesh.faces[1].shading, 1u);
  EXPECT_EQ(mesh.faces[1].corners[2].position, 7u);
  EXPECT_EQ(mesh.faces[1].corners[2].normal, 2u);
  EXPECT_EQ(mesh.faces[1].corners[0].diffuse, 1u);
  EXPECT_EQ(mesh.texture_indices, (std::vector<uint32_t>{3, 2, 1}));
}

TEST(Mesh, BaseMeshHostile) {
  MeshDeclaration declaration;
  ASSERT_TRUE(ReadMeshDeclaration({kMeshDeclarationBlock, DeclarationData(1), {}}, declaration));
  BaseMesh mesh;
  // More positions than declared, more faces than declared, and a cut face.
  EXPECT_FALSE(ReadBaseMesh({kBaseMeshBlock, BaseData(9, 2, 0), {}}, declaration, mesh));
  EXPECT_FALSE(ReadBaseMesh({kBaseMeshBlock, BaseData(8, 13, 0), {}}, declaration, mesh));
  std::vector<uint8_t> cut = BaseData(8, 2, 7);
  cut.resize(cut.size() - 8);
  EXPECT_FALSE(ReadBaseMesh({kBaseMeshBlock, cut, {}}, declaration, mesh));
  // 2^32 - 1 faces over no bytes, which the declaration allows: faces whose indices each have
  // a single choice take no bits, so the count is held to the bytes.
  declaration.faces = 0xffffffff;
  std::vector<uint8_t> endless = BaseData(1, 0, 0);
  for (int i = 9; i < 13; ++i) endless[i] = 0xff;  // plain values stand as their bytes
  EXPECT_FALSE(ReadBaseMesh({kBaseMeshBlock, endless, {}}, declaration, mesh));
  EXPECT_TRUE(mesh.faces.empty());
}

}  // namespace
}  // namespace dovra
