// A loaded model: the nodes in file order with where each instance of them stands in the world,
// the resources they name, and each mesh as drawn. The only way in is `LoadScene`, which takes
// bytes and never a name.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "blocks.h"
#include "mesh.h"
#include "nodes.h"
#include "resources.h"
#include "shading.h"

namespace dovra {

using Matrix = std::array<float, 16>;  // column major, translation in elements 12 to 14
inline constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
Matrix Multiply(const Matrix& a, const Matrix& b);  // a · b: b applies first

// How deep parents may nest and how many placed copies of nodes a scene may make: a node with
// several parents stands once under each, so hostile files could otherwise multiply them.
inline constexpr int kMaxNodeDepth = 64;
inline constexpr size_t kMaxInstances = 1 << 16;

// A model resource's mesh, at the resolution its file carries.
struct SceneMesh {
  MeshDeclaration declaration;
  BaseMesh mesh;
  uint64_t update_work = 0;  // what its resolution updates took to read, against kMaxUpdateWork
};

// One placed copy of a node: which node, and its transform into the world.
struct Instance {
  size_t node = 0;
  Matrix world = kIdentity;
};

struct Scene {
  enum Flags : uint32_t {
    kDamaged = 8,  // later bytes were damaged: what came before them was kept
  };
  FileKind kind = FileKind::kNone;
  uint32_t flags = 0;
  FileHeader header;
  std::vector<Node> nodes;  // file order
  // Each model node's shader names, one list per shading of its mesh.
  std::map<size_t, std::vector<std::vector<std::string>>> node_shaders;
  std::map<std::string, SceneMesh> meshes;  // by model resource name
  std::map<std::string, LightResource> lights;
  std::map<std::string, ViewResource> views;
  std::map<std::string, LitTextureShader> shaders;
  std::map<std::string, Material> materials;
  std::vector<Instance> instances;  // every node under each of its parents, depth first

  // The node of this name, or nodes.size().
  size_t FindNode(const std::string& name) const;
  // The material a model node's faces of this shading use: the first named shader's, or the
  // default grey one.
  Material MaterialFor(size_t node, uint32_t shading) const;
};

// False (with `out` emptied) for bytes that are neither a model file nor a "PRC" one; a "PRC"
// file loads as a bare root. A U3D file whose later blocks are cut or damaged keeps what it read
// and sets kDamaged.
bool LoadScene(std::span<const uint8_t> file, Scene& out);

}  // namespace dovra
