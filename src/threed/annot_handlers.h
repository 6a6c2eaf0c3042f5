// The annotation handlers of 3D and RichMedia annotations: what drawing is told of them, and the
// appearance it draws, which is the annotation's own unless its scene is live.
#pragma once

#include "zolf/annot_handler.h"

namespace zolf::threed {

// Registers the 3D handler, then the RichMedia one, for the calling thread.
void PD3DRegisterAnnotHandlers();

// Operation flags 0 for an annotation whose viewport is active, else 16.
PDAnnotInfoRec* PD3DAnnotGetInfo(PDAnnotHandler* handler, PDAnnot annot, PDPage page);
void PD3DAnnotDeleteInfo(PDAnnotHandler* handler, PDAnnotInfoRec* info);
// The normal appearance, unless the viewport is active, or has no appearance, and its scene has
// a run-time instance: then the null object, and the viewport is drawn instead.
// The normal appearance, unless the viewport is active and its scene has a run-time instance:
// then the null object, and the viewport is drawn instead.
CosObj PD3DAnnotGetAppearance(PDAnnotHandler* handler, PDAnnot annot, void* context, uint16_t kind);

inline constexpr uint32_t kPD3DInfoInactive = 16;

}  // namespace zolf::threed
