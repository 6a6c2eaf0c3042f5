// A progressive mesh's resolution updates: each splits a position in two, adds the faces that
// open between them and moves some of the split position's faces to the new one. Writers often
// send an empty base mesh and the whole mesh this way.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "mesh.h"

namespace dovra {

inline constexpr uint32_t kProgressiveMeshBlock = 0xffffff3c;
// The most faces that may use a split position: each update compares every pair of them.
inline constexpr size_t kMaxSplitFaces = 1024;

enum class ProgressiveResult {
  kApplied,  // every update of the continuation is in the mesh
  kNotRead,  // a layout they are not read for: normals, specular colours, textures, no colours
  kDamaged,  // the updates before the damage are in the mesh, the rest is not
};

// Applies the continuation's resolution updates to the mesh, which must be at the continuation's
// start resolution. An update that is cut short, names what does not exist or would pass the
// declaration's counts or kMaxDrawnElements is left out with every update after it.
ProgressiveResult ApplyProgressiveMesh(const Block& block, const MeshDeclaration& declaration,
                                       BaseMesh& mesh);

}  // namespace dovra
