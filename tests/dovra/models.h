// Whole model files for the tests: blocks, chains, nodes, meshes and their shading, written the
// way the reader expects them, and the scenes the drawing tests use.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "bit_coder.h"
#include "blocks.h"
#include "mesh.h"
#include "nodes.h"
#include "plain_data.h"
#include "shading.h"

namespace dovra::testing {

using Bytes = std::vector<uint8_t>;
using Vec3 = std::array<float, 3>;

// Writes a three-word header (type, byte count, a zero), then the data, then zero bytes up to a
// multiple of four. The count leaves the padding out: 5 bytes of data make 12 + 5 = 17, padded to
// 20, while the header still says 5.
inline void PutBlock(Bytes& out, uint32_t type, const Bytes& data) {
  PutU32(out, type);
  PutU32(out, static_cast<uint32_t>(data.size()));
  PutU32(out, 0);
  out.insert(out.end(), data.begin(), data.end());
  // Rounds the size of all of `out`, not of this block, so `out` has to be a multiple of four long
  // on entry for the header to start aligned.
  out.resize((out.size() + 3) & ~size_t{3});
}

// `more` has to be another vector than `out`: inserting a vector's own range into itself is
// undefined.
inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// One block inside a chain. `data` is the bare content; ChainBlock adds the header and padding
// through PutBlock.
struct Modifier {
  uint32_t type;
  Bytes data;
};

inline Bytes ChainBlock(const std::string& name, uint32_t type, const std::vector<Modifier>& list) {
  Bytes data;
  PutString(data, name);
  PutU32(data, type);
  PutU32(data, 0);
  // The name can have any length, so the data is padded here; the count and the nested blocks
  // after it then start on multiples of four, as PutBlock needs.
  data.resize((data.size() + 3) & ~size_t{3});
  PutU32(data, static_cast<uint32_t>(list.size()));
  for (const Modifier& m : list) PutBlock(data, m.type, m.data);
  Bytes block;
  PutBlock(block, kModifierChainBlock, data);
  return block;
}

inline Bytes FileStart() {
  Bytes data;
  for (uint32_t v : {0x01000000u, 0u, 0u, 0u, 0u, 106u}) PutU32(data, v);
  Bytes file;
  PutBlock(file, kFileHeaderBlock, data);
  return file;
}

// Sixteen values with the offset in elements 12 to 14: Translation(1, 1, 6) ends in 1, 1, 6, 1.
inline std::array<float, 16> Translation(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// The name, one parent and the transform are common to the kinds; what follows depends on `kind`.
// A group ends after the transform, and its `resource` is ignored. An empty parent is still
// written, as an empty string.
inline Bytes NodeBlockData(uint32_t kind, const std::string& name, const std::string& parent,
                           const std::array<float, 16>& transform, const std::string& resource) {
  Bytes data;
  PutString(data, name);
  PutU32(data, 1);
  PutString(data, parent);
  for (float v : transform) PutF32(data, v);
  if (kind != kGroupNodeBlock) PutString(data, resource);
  if (kind == kModelNodeBlock) PutU32(data, 3);
  if (kind == kViewNodeBlock) {
    PutU32(data, 0);  // three-point perspective
    PutF32(data, 1);
    PutF32(data, 1000);
    PutF32(data, 34);
    for (float v : {1.0f, 1.0f, 0.0f, 0.0f}) PutF32(data, v);
    PutU32(data, 0);
    PutU32(data, 0);
  }
  return data;
}

// A model node with its shading modifier naming one shader for its one shading.
inline Bytes ModelNodeChain(const std::string& name, const std::string& parent,
                            const std::array<float, 16>& transform, const std::string& mesh,
                            const std::string& shader) {
  Bytes shading;
  PutString(shading, name);
  PutU32(shading, 0);
  PutU32(shading, ShadingModifier::kMesh);
  PutU32(shading, 1);
  PutU32(shading, 1);
  PutString(shading, shader);
  // `name` serves the chain, the node and the shading alike. `mesh` and `shader` have to match the
  // names given to MeshBlocks and ShaderChain.
  return ChainBlock(
      name, ModifierChain::kNode,
      {{kModelNodeBlock, NodeBlockData(kModelNodeBlock, name, parent, transform, mesh)},
       {kShadingModifierBlock, shading}});
}

inline Bytes ViewNodeChain(const std::string& name, const std::array<float, 16>& transform) {
  return ChainBlock(name, ModifierChain::kNode,
                    {{kViewNodeBlock, NodeBlockData(kViewNodeBlock, name, "", transform, "View")}});
}

// Returns two chains end to end, the shader's and the material's, both called `name`. The shader
// ends with that name again, as its reference to the material.
inline Bytes ShaderChain(const std::string& name, const Vec3& diffuse) {
  Bytes shader;
  PutString(shader, name);
  PutU32(shader, LitTextureShader::kLighting);
  PutF32(shader, 0);
  for (uint32_t v : {0u, 0u, 1u, 0u, 0u}) PutU32(shader, v);
  PutString(shader, name);
  Bytes material;
  PutString(material, name);
  PutU32(material, Material::kDiffuse | Material::kOpacity);
  // Four colours of three floats, with `diffuse` as the second. For {1, 0, 0} only the fourth of
  // the twelve floats is 1.
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) PutF32(material, i == 1 ? diffuse[c] : 0.0f);
  }
  PutF32(material, 0);
  PutF32(material, 1);
  Bytes out = ChainBlock(name, ModifierChain::kNode, {{kLitTextureShaderBlock, shader}});
  const Bytes second = ChainBlock(name, ModifierChain::kNode, {{kMaterialBlock, material}});
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// A mesh of triangles without normals or colours: its declaration's chain and its base mesh.
struct Triangles {
  std::vector<Vec3> positions;
  // Indices into `positions`, each below its size.
  std::vector<std::array<uint32_t, 3>> faces;
};

inline Bytes BaseMeshBlock(const std::string& name, const Triangles& mesh) {
  const auto faces = static_cast<uint32_t>(mesh.faces.size());
  const auto positions = static_cast<uint32_t>(mesh.positions.size());
  BitWriter base;
  base.WriteString(name);
  base.WriteU32(0);
  for (uint32_t count : {faces, positions, 0u, 0u, 0u, 0u}) base.WriteU32(count);
  for (const Vec3& p : mesh.positions) {
    for (float v : p) base.WriteU32(std::bit_cast<uint32_t>(v));
  }
  for (const auto& face : mesh.faces) {
    base.WriteCompressedU32(kShadingContext, 0);
    // The context depends on the position count: with LPlate's 8 positions it is kStaticFull + 8,
    // for corners 0 to 7. A reader needs the same count to decode them.
    for (uint32_t corner : face) base.WriteCompressedU32(kStaticFull + positions, corner);
  }
  Bytes out;
  PutBlock(out, kBaseMeshBlock, base.Finish());
  return out;
}

// The declaration sits in a chain, while the base mesh follows as a block of its own, tied to it
// by `name`. Both have to state the same six counts, 6, 8, 0, 0, 0, 0 for LPlate.
inline Bytes MeshBlocks(const std::string& name, const Triangles& mesh) {
  Bytes declaration;
  PutString(declaration, name);
  PutU32(declaration, 0);
  PutU32(declaration, MeshDeclaration::kExcludeNormals);
  const auto faces = static_cast<uint32_t>(mesh.faces.size());
  const auto positions = static_cast<uint32_t>(mesh.positions.size());
  for (uint32_t count : {faces, positions, 0u, 0u, 0u, 0u}) PutU32(declaration, count);
  for (uint32_t v : {1u, 0u, 0u, 0u}) PutU32(declaration, v);  // one plain shading
  PutU32(declaration, 0);
  // The full position count again, since the base mesh already holds every position.
  PutU32(declaration, positions);
  for (int i = 0; i < 3; ++i) PutU32(declaration, 1000);
  for (int i = 0; i < 8; ++i) PutF32(declaration, 1);
  PutU32(declaration, 0);  // no bones
  Bytes out =
      ChainBlock(name, ModifierChain::kModelResource, {{kMeshDeclarationBlock, declaration}});
  Append(out, BaseMeshBlock(name, mesh));
  return out;
}

// An L of three unit squares in the z = 0 plane: x in [0, 2], y in [0, 2], without the square
// at x, y in [1, 2]. Mirrored either way it is another shape.
inline Triangles LPlate() {
  Triangles t;
  t.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0},
                 {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}};
  // Two triangles a square, counterclockwise seen from +z. Positions 0 to 2 lie at y = 0, 3 to 5
  // at y = 1, and 6 and 7 at y = 2.
  t.faces = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {3, 4, 7}, {3, 7, 6}};
  return t;
}

// (x0, y0) is the corner the square grows from: Square(-1, -1, 2, 0) spans -1 to 1 both ways. It
// winds as LPlate does.
inline Triangles Square(float x0, float y0, float size, float z) {
  Triangles t;
  t.positions = {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
  t.faces = {{0, 1, 2}, {0, 2, 3}};
  return t;
}

}  // namespace dovra::testing
