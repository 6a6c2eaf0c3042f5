// How a scene's animation plays: not at all, once through or back and forth, how often and how
// fast. 3D annotations keep it under AN of the 3D stream, RichMedia annotations under
// RichMediaSettings/Activation/Animation (ISO 32000-1 13.6.3; ISO 32000-2 13.7.2.3).
#pragma once

#include <cstdint>

#include "threed/scene_records.h"

namespace zolf::threed {

enum PD3DAnimationKind : uint32_t {
  kAnimationNone = 0,
  kAnimationLinear = 1,
  kAnimationOscillating = 2
};

// The kind, from the scene's cache, or with `from_document` from the stored form (the cache
// untouched). The out values, each optional, are set only for kinds 1 and 2; a RichMedia scene
// reads through `annot`.
uint32_t PD3DSceneGraphGetAnimationStyle(const _t_PD3DSceneGraph& scene, CosValue annot,
                                         int32_t* play_count, double* speed, bool from_document);

// Caches the style, hands it to the scene's run-time instance, and with `write` stores it: kind
// 0 removes the stored form. The speed is stored in single precision and raises
// kErrNumberOutOfRange beyond its range; Cos failures raise.
void PD3DSceneGraphSetAnimationStyle(_t_PD3DSceneGraph& scene, uint32_t kind, int32_t play_count,
                                     double speed, bool write);

}  // namespace zolf::threed
