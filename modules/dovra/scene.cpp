/*
 * Builds a scene from a file's bytes in two stages. Blocks are first read in file order into nodes
 * and name-keyed maps, where a later resource of the same name replaces an earlier one; then the
 * node graph is walked from its roots to make the placed instances. Shaders and materials are
 * looked up by name only when asked for, so their order in the file is free, but a mesh
 * continuation needs its declaration before it. Damage in a block after the header sets a flag and
 * reading goes on.
 */
#include "scene.h"

#include <limits>

#include "bit_reader.h"
#include "progressive.h"

namespace dovra {
namespace {

// Not below any node count, so the index test for shading fails for it without a separate check.
constexpr size_t kNoNode = std::numeric_limits<size_t>::max();

// Drawn where no shader or material is named.
Material DefaultMaterial() {
  Material m;
  m.attributes = Material::kDiffuse | Material::kAmbient;
  for (float& v : m.diffuse) v = 0.75f;
  for (float& v : m.ambient) v = 0.75f;
  return m;
}

class Loader {
 public:
  explicit Loader(Scene& scene) : scene_(scene) {}

  void Block(const dovra::Block& block, size_t chain_node) {
    switch (block.type) {
      case kModifierChainBlock:
        Chain(block);
        return;
      case kGroupNodeBlock:
      case kModelNodeBlock:
      case kLightNodeBlock:
      case kViewNodeBlock: {
        Node node;
        // Read into a local first: a failed read adds no node, which Chain relies on when it
        // compares node counts.
        if (!ReadNode(block, node)) return Damaged();
        scene_.nodes.push_back(std::move(node));
        return;
      }
      case kShadingModifierBlock: {
        ShadingModifier shading;
        if (!ReadShadingModifier(block, shading)) return Damaged();
        // A node's chain shades its own model; a resource's chain has no node to shade.
        if (chain_node < scene_.nodes.size()) scene_.node_shaders[chain_node] = shading.lists;
        return;
      }
      case kMeshDeclarationBlock: {
        MeshDeclaration declaration;
        if (!ReadMeshDeclaration(block, declaration)) return Damaged();
        // Keyed by the enclosing chain's name, which is what a continuation block must carry to
        // find this entry.
        scene_.meshes[chain_name_].declaration = std::move(declaration);
        return;
      }
      case kBaseMeshBlock:
        return BaseMeshBlock(block);
      case kProgressiveMeshBlock:
        return ProgressiveMeshBlock(block);
      case kLightResourceBlock: {
        LightResource light;
        if (!ReadLightResource(block, light)) return Damaged();
        // The move is only a cast until the assignment runs, so the key is still intact when the
        // map looks it up. The other resources are stored the same way.
        scene_.lights[light.name] = std::move(light);
        return;
      }
      case kViewResourceBlock: {
        ViewResource view;
        if (!ReadViewResource(block, view)) return Damaged();
        scene_.views[view.name] = std::move(view);
        return;
      }
      case kLitTextureShaderBlock: {
        LitTextureShader shader;
        if (!ReadLitTextureShader(block, shader)) return Damaged();
        scene_.shaders[shader.name] = std::move(shader);
        return;
      }
      case kMaterialBlock: {
        Material material;
        if (!ReadMaterial(block, material)) return Damaged();
        scene_.materials[material.name] = std::move(material);
        return;
      }
      default:
        // Textures, motions, point and line sets and blocks of other kinds are passed over by
        // their sizes.
        return;
    }
  }

  // Runs once, after every block is read, because a child may come before its parent in the file.
  // A node that no chain of parents links to the world gets no instance.
  void Place() {
    for (size_t i = 0; i < scene_.nodes.size(); ++i) {
      const std::vector<NodeParent>& parents = scene_.nodes[i].parents;
      for (size_t p = 0; p < parents.size(); ++p) {
        // Empty names mean the world and stay out of the index; otherwise an unnamed node would
        // take every root as its child.
        if (!parents[p].name.empty()) children_.emplace(parents[p].name, std::pair{i, p});
      }
    }
    for (size_t i = 0; i < scene_.nodes.size(); ++i) {
      for (const NodeParent& parent : scene_.nodes[i].parents) {
        if (parent.name.empty()) PlaceUnder(i, parent.transform, 0);
      }
    }
  }

 private:
  void Damaged() { scene_.flags |= Scene::kDamaged; }

  void Chain(const dovra::Block& block) {
    ModifierChain chain;
    if (!ReadModifierChain(block, chain)) return Damaged();
    if (chain.damaged) Damaged();
    const std::string outer = chain_name_;
    chain_name_ = chain.name;
    size_t chain_node = kNoNode;
    for (const dovra::Block& modifier : chain.modifiers) {
      // Chains hold no chains: a nested one is damage, not a reason to recurse.
      if (modifier.type == kModifierChainBlock) {
        Damaged();
        continue;
      }
      // A modifier adds at most one node, so if the count grows from 5 to 6 the new node's index
      // is 5, the old count. Shading that comes before the chain's node finds none and is dropped.
      const size_t before = scene_.nodes.size();
      Block(modifier, chain_node);
      // A node chain's first node is the one its later modifiers apply to.
      if (chain.type == ModifierChain::kNode && chain_node == kNoNode &&
          scene_.nodes.size() > before) {
        chain_node = before;
      }
    }
    chain_name_ = outer;
  }

  // The declaration a continuation continues, found by the name it carries.
  SceneMesh* Continued(const dovra::Block& block) {
    // This reader is used for the name alone; the mesh readers are handed the whole block and
    // start again at its first byte.
    BitReader reader(block.data);
    const auto it = scene_.meshes.find(reader.ReadString());
    return it == scene_.meshes.end() ? nullptr : &it->second;
  }

  void BaseMeshBlock(const dovra::Block& block) {
    SceneMesh* scene_mesh = Continued(block);
    if (!scene_mesh) return Damaged();
    BaseMesh mesh;
    // Decoded apart from the scene, so a damaged block leaves the mesh as it was.
    if (!ReadBaseMesh(block, scene_mesh->declaration, mesh)) return Damaged();
    scene_mesh->mesh = std::move(mesh);
  }

  // Resolution updates grow the mesh; those a damaged one leaves out are not drawn.
  void ProgressiveMeshBlock(const dovra::Block& block) {
    SceneMesh* scene_mesh = Continued(block);
    if (!scene_mesh) return Damaged();
    if (ApplyProgressiveMesh(block, scene_mesh->declaration, scene_mesh->mesh,
                             scene_mesh->update_work) == ProgressiveResult::kDamaged) {
      Damaged();
    }
  }

  // Adds the node, then its children, depth first. Depths 0 to 63 are placed; the limit also ends
  // a cycle of parents reached from the world. Past either limit the branch is cut and the scene
  // marked damaged, with the instances made so far kept.
  void PlaceUnder(size_t node, const Matrix& world, int depth) {
    if (depth >= kMaxNodeDepth || scene_.instances.size() >= kMaxInstances) return Damaged();
    scene_.instances.push_back({node, world});
    // Parents are matched by name, so when two nodes share a name each child stands under both.
    const auto [first, last] = children_.equal_range(scene_.nodes[node].name);
    for (auto it = first; it != last; ++it) {
      const auto [child, parent] = it->second;
      PlaceUnder(child, Multiply(world, scene_.nodes[child].parents[parent].transform), depth + 1);
    }
  }

  Scene& scene_;
  std::string chain_name_;
  // Each named parent's children: the child and which of its parents it is.
  std::multimap<std::string, std::pair<size_t, size_t>> children_;
};

}  // namespace

// Row r of column c is element c * 4 + r. With a moving x by 5 and b scaling by 2, element 0 is 2
// and element 12 is 1 * 0 + 5 * 1 = 5, so x = 1 goes to 7.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

// The first in file order wins among equal names; callers must compare the result with
// nodes.size() before indexing.
size_t Scene::FindNode(const std::string& name) const {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].name == name) return i;
  }
  return nodes.size();
}

// Goes from node to shader list to first shader to material, and a break at any step gives the
// default, so a missing resource still draws.
Material Scene::MaterialFor(size_t node, uint32_t shading) const {
  const auto lists = node_shaders.find(node);
  if (lists == node_shaders.end() || shading >= lists->second.size() ||
      lists->second[shading].empty()) {
    return DefaultMaterial();
  }
  const auto shader = shaders.find(lists->second[shading].front());
  if (shader == shaders.end()) return DefaultMaterial();
  const auto material = materials.find(shader->second.material);
  return material == materials.end() ? DefaultMaterial() : material->second;
}

bool LoadScene(std::span<const uint8_t> file, Scene& out) {
  out = {};
  out.kind = Identify(file);
  if (out.kind == FileKind::kPrc) {
    // Its own format is not read: the root alone stands, drawn as background.
    return true;
  }
  BlockList list;
  // The order matters: front() is reached only once ReadBlocks has succeeded, and relies on that
  // meaning at least one block.
  if (out.kind != FileKind::kU3d || !ReadBlocks(file, list) ||
      !ReadFileHeader(list.blocks.front(), out.header)) {
    out = {};
    return false;
  }
  if (list.damaged) out.flags |= Scene::kDamaged;
  Loader loader(out);
  // Block 0 was the header. Blocks at this level belong to no node, so a shading modifier outside
  // a chain has no effect.
  for (size_t i = 1; i < list.blocks.size(); ++i) loader.Block(list.blocks[i], kNoNode);
  loader.Place();
  return true;
}

}  // namespace dovra
