/*
 * Decodes a mesh's declaration block and its base mesh block into plain structs, reading each
 * field in stream order through a BitReader. The declaration comes first: its shadings tell the
 * base mesh reader which indices a face corner carries, and its counts cap what the base mesh may
 * hold. Counts that size an array are checked against the bytes left, a declared limit or a
 * constant before memory is taken. A false return can leave the output partly filled, so callers
 * should use it only on success.
 */
#include "mesh.h"

#include <algorithm>

#include "bit_reader.h"

namespace dovra {
namespace {

// Divides the bytes left rather than multiplying the count, so a huge count can't overflow the
// test. With N = 3 and 30 bytes left, 30 / 12 allows 2 vectors and a count of 3 fails before the
// resize.
template <size_t N>
bool ReadVectors(BitReader& reader, uint32_t count, std::vector<std::array<float, N>>& out) {
  if (count > reader.BytesLeft() / (4 * N)) return false;
  out.resize(count);
  for (std::array<float, N>& v : out) {
    for (float& f : v) f = reader.ReadF32();
  }
  return !reader.Overrun();
}

// A bone takes at least its two names' lengths, attributes, length, displacement, orientation
// and rotation limits.
constexpr uint64_t kMinBoneBytes = 2 + 2 + 4 + 4 + 3 * 4 + 4 * 4 + 6 * 4;

// The smallest bone comes to 64 bytes, so 640 bytes left allow at most 10 bones.
bool ReadSkeleton(BitReader& reader, std::vector<Bone>& out) {
  const uint32_t count = reader.ReadU32();
  if (reader.Overrun() || count > reader.BytesLeft() / kMinBoneBytes) return false;
  out.resize(count);
  for (Bone& bone : out) {
    bone.name = reader.ReadString();
    bone.parent = reader.ReadString();
    bone.attributes = reader.ReadU32();
    bone.length = reader.ReadF32();
    for (float& v : bone.displacement) v = reader.ReadF32();
    for (float& v : bone.orientation) v = reader.ReadF32();
    // Link and joint fields are in the stream only when their attribute bit is set; reading them
    // regardless would shift every later field.
    if (bone.attributes & Bone::kLinks) {
      bone.link_count = reader.ReadU32();
      bone.link_length = reader.ReadF32();
    }
    if (bone.attributes & Bone::kJoints) {
      for (float& v : bone.start_joint) v = reader.ReadF32();
      for (float& v : bone.end_joint) v = reader.ReadF32();
    }
    for (float& v : bone.rotation_limits) v = reader.ReadF32();
    if (reader.Overrun()) return false;
  }
  return true;
}

}  // namespace

// Reads an index into an array of `count` elements. The sum is made in 64 bits so that a large
// count can't wrap before it is compared with kMaxRange. With a count of 0 no index passes, so a
// face that refers to an empty array fails.
bool ReadIndex(BitReader& reader, size_t count, uint32_t& out) {
  const uint64_t context = uint64_t{kStaticFull} + count;
  out = reader.ReadCompressedU32(context < kMaxRange ? static_cast<uint32_t>(context) : 0);
  return out < count;
}

bool ReadMeshDeclaration(const Block& block, MeshDeclaration& out) {
  out = {};
  if (block.type != kMeshDeclarationBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.chain_index = reader.ReadU32();
  out.attributes = reader.ReadU32();
  // The order of this list is the order in the stream.
  for (uint32_t* count : {&out.faces, &out.positions, &out.normals, &out.diffuse_colours,
                          &out.specular_colours, &out.texture_coordinates}) {
    *count = reader.ReadU32();
  }
  const uint32_t shadings = reader.ReadU32();
  // A shading takes at least its attributes, layer count and original number.
  if (reader.Overrun() || shadings > reader.BytesLeft() / 12) return false;
  out.shadings.resize(shadings);
  for (MeshShading& shading : out.shadings) {
    shading.attributes = reader.ReadU32();
    const uint32_t layers = reader.ReadU32();
    if (reader.Overrun() || layers > kMaxShadingLayers) return false;
    shading.texture_dimensions.resize(layers);
    for (uint32_t& d : shading.texture_dimensions) d = reader.ReadU32();
    shading.original_id = reader.ReadU32();
  }
  out.minimum_resolution = reader.ReadU32();
  out.maximum_resolution = reader.ReadU32();
  for (uint32_t& q : out.quality) q = reader.ReadU32();
  for (float& q : out.inverse_quantisation) q = reader.ReadF32();
  out.normal_crease = reader.ReadF32();
  out.normal_update = reader.ReadF32();
  out.normal_tolerance = reader.ReadF32();
  // ReadSkeleton tests for overrun right after its count, which also catches a block that ended
  // anywhere in the fields above.
  return ReadSkeleton(reader, out.bones);
}

bool ReadBaseMesh(const Block& block, const MeshDeclaration& declaration, BaseMesh& out) {
  out = {};
  if (block.type != kBaseMeshBlock) return false;
  BitReader reader(block.data);
  out.name = reader.ReadString();
  out.chain_index = reader.ReadU32();
  uint32_t counts[6];
  for (uint32_t& c : counts) c = reader.ReadU32();
  // Same order as `counts`, since the two are compared by position. The block may hold fewer
  // elements than declared, not more.
  const uint32_t limits[6] = {
      declaration.faces,           declaration.positions,        declaration.normals,
      declaration.diffuse_colours, declaration.specular_colours, declaration.texture_coordinates};
  for (int i = 0; i < 6; ++i) {
    if (counts[i] > limits[i]) return false;
  }
  if (reader.Overrun() || !ReadVectors(reader, counts[1], out.positions) ||
      !ReadVectors(reader, counts[2], out.normals) ||
      !ReadVectors(reader, counts[3], out.diffuse_colours) ||
      !ReadVectors(reader, counts[4], out.specular_colours) ||
      !ReadVectors(reader, counts[5], out.texture_coordinates)) {
    return false;
  }
  // Indices over a single choice take no bits, so a face count is also held to a bit a face.
  if (counts[0] > reader.BytesLeft() * 8) return false;
  const bool normals = (declaration.attributes & MeshDeclaration::kExcludeNormals) == 0;
  // The check above lets through up to eight faces a byte, so the reservation is held to one a
  // byte: with 100 bytes left, 800 faces pass but 100 are reserved, and the vector grows if more
  // really come.
  out.faces.reserve(std::min<size_t>(counts[0], reader.BytesLeft()));
  for (uint32_t f = 0; f < counts[0]; ++f) {
    MeshFace& face = out.faces.emplace_back();
    face.shading = reader.ReadCompressedU32(kShadingContext);
    if (face.shading >= declaration.shadings.size()) return false;
    const MeshShading& shading = declaration.shadings[face.shading];
    for (MeshCorner& corner : face.corners) {
      // Bounded by the positions this block holds, not the declared number: with 400 read of 1000
      // declared, index 400 fails.
      if (!ReadIndex(reader, out.positions.size(), corner.position)) return false;
      if (normals && !ReadIndex(reader, out.normals.size(), corner.normal)) return false;
      if ((shading.attributes & MeshShading::kDiffuseColours) &&
          !ReadIndex(reader, out.diffuse_colours.size(), corner.diffuse)) {
        return false;
      }
      if ((shading.attributes & MeshShading::kSpecularColours) &&
          !ReadIndex(reader, out.specular_colours.size(), corner.specular)) {
        return false;
      }
      // Texture indices go into one flat list, by face, corner, then layer. Shadings may differ in
      // layers, so finding a face's entries means adding up those of the faces before it.
      for (size_t layer = 0; layer < shading.texture_dimensions.size(); ++layer) {
        uint32_t coordinate;
        if (!ReadIndex(reader, out.texture_coordinates.size(), coordinate)) return false;
        out.texture_indices.push_back(coordinate);
      }
    }
    if (reader.Overrun()) return false;
  }
  return true;
}

}  // namespace dovra
