// The progressive mesh's declaration and its base mesh: the positions, normals, colours and
// faces that are drawn before any resolution update arrives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"

namespace dovra {

inline constexpr uint32_t kMeshDeclarationBlock = 0xffffff31;
inline constexpr uint32_t kBaseMeshBlock = 0xffffff3b;
// The adaptive context of a base face's shading number.
inline constexpr uint32_t kShadingContext = 1;
inline constexpr uint32_t kMaxShadingLayers = 8;

struct MeshShading {
  enum Attribute : uint32_t { kDiffuseColours = 1, kSpecularColours = 2 };
  uint32_t attributes = 0;
  std::vector<uint32_t> texture_dimensions;  // one per texture layer
  uint32_t original_id = 0;
};

// A bone of the mesh's skeleton, which motions move; drawing the rest pose needs none of it.
struct Bone {
  enum Attribute : uint32_t { kLinks = 1, kJoints = 2 };
  std::string name;
  std::string parent;
  uint32_t attributes = 0;
  float length = 0;
  float displacement[3] = {};
  float orientation[4] = {};  // a quaternion
  uint32_t link_count = 0;
  float link_length = 0;
  float start_joint[4] = {};  // centre and scale in u and v
  float end_joint[4] = {};
  float rotation_limits[6] = {};  // maximum then minimum about x, y and z
};

struct MeshDeclaration {
  enum Attribute : uint32_t { kExcludeNormals = 1 };
  std::string name;
  uint32_t chain_index = 0;
  uint32_t attributes = 0;
  // The largest counts the mesh reaches at its full resolution.
  uint32_t faces = 0, positions = 0, normals = 0, diffuse_colours = 0, specular_colours = 0,
           texture_coordinates = 0;
  std::vector<MeshShading> shadings;
  uint32_t minimum_resolution = 0;
  uint32_t maximum_resolution = 0;
  uint32_t quality[3] = {};  // position, normal, texture coordinate
  // Inverse quantisation: position, normal, texture coordinate, diffuse and specular colour.
  float inverse_quantisation[5] = {};
  float normal_crease = 0, normal_update = 0, normal_tolerance = 0;
  std::vector<Bone> bones;
};

struct MeshCorner {
  uint32_t position = 0;
  uint32_t normal = 0;   // unset when normals are excluded
  uint32_t diffuse = 0;  // unset when the shading has no diffuse colours
  uint32_t specular = 0;
};

struct MeshFace {
  uint32_t shading = 0;
  std::array<MeshCorner, 3> corners;
};

struct BaseMesh {
  std::string name;
  uint32_t chain_index = 0;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 4>> diffuse_colours;
  std::vector<std::array<float, 4>> specular_colours;
  std::vector<std::array<float, 4>> texture_coordinates;
  std::vector<MeshFace> faces;
  // Each face's corners' texture coordinate indices in order, as many a corner as its shading
  // has layers.
  std::vector<uint32_t> texture_indices;
};

class BitReader;

// An index in a static context over the count; a count past the coder's range is read plain.
// False when the index is not below the count.
bool ReadIndex(BitReader& reader, size_t count, uint32_t& out);

// False when the block is no declaration, is cut short or counts more shadings, texture layers
// or bones than it can hold.
bool ReadMeshDeclaration(const Block& block, MeshDeclaration& out);
// False when the block is no base mesh, is cut short, counts more than the declaration allows or
// its bytes can hold, or a face names a shading, position, normal or colour that does not exist.
bool ReadBaseMesh(const Block& block, const MeshDeclaration& declaration, BaseMesh& out);

}  // namespace dovra
