// A progressive mesh's resolution updates: each splits a position in two, adds the faces that
// open between them and moves some of the split position's faces to the new one. Writers often
// send an empty base mesh and the whole mesh this way.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "mesh.h"

namespace dovra {

inline constexpr uint32_t kProgressiveMeshBlock = 0xffffff3c;
// The most steps the updates of one mesh may take, over all its continuations: each continuation
// indexes the faces at every position, and each update compares the faces at its split position
// pair by pair, so a small file of many blocks or of fans would otherwise load without end.
inline constexpr uint64_t kMaxUpdateWork = uint64_t{1} << 26;

// The adaptive contexts of an update's values, each with a histogram of its own.
namespace update_context {
enum : uint32_t {
  kColourCount = 1,
  kColourSign,
  kColourDifference,  // four, in the order read: blue, green, red, alpha
  kSpecularCount = kColourDifference + 4,
  kTextureCount,
  kFaceCount,
  kFaceShading,
  kOrientation,
  kThirdKind,
  kLocalThird,
  // Stay or move: a face beside a new face, on the side that moves, the side that stays, both;
  // a face beside none, by the faces next to it decided so far.
  kBesideMoving,
  kBesideStaying,
  kBesideBoth,
  kAfterMoved,
  kAfterStayed,
  kAfterNone,
  kAfterBoth,
  kMovedFace,
  kCornerShares,
  kCornerChoice,
  kColourIndex,
  kPositionSign,
  kPositionDifference,  // three: x, y, z
};
}  // namespace update_context

enum class ProgressiveResult {
  kApplied,  // every update of the continuation is in the mesh
  kNotRead,  // a layout they are not read for: normals, specular colours, textures, no colours
  kDamaged,  // the updates before the damage are in the mesh, the rest is not
};

// Applies the continuation's resolution updates to the mesh, which must be at the continuation's
// start resolution. An update that is cut short, names what does not exist, would pass the
// declaration's counts or kMaxDrawnElements, or adds more faces and colours than the block has
// bits is left out with every update after it, as is one that takes `work` past kMaxUpdateWork;
// `work` is what the mesh's earlier continuations took.
ProgressiveResult ApplyProgressiveMesh(const Block& block, const MeshDeclaration& declaration,
                                       BaseMesh& mesh, uint64_t& work);

}  // namespace dovra
