// Where a viewport draws its scene, how its annotation asks to be switched on and off, and the
// viewport's flags.
#pragma once

#include <cstdint>

#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

// The annotation's Rect narrowed to its 3DB view box, worked out once; `rect` may be null.
void PD3DViewPortGetViewRect(_t_PD3DViewPort& viewport, KSFixedRect* rect);

// When the annotation's scene starts and stops and in which state it is left: activation 0
// explicit, 1 page opened, 2 page visible; its state 1 instantiated, 2 live; deactivation 0
// explicit, 1 page closed, 2 page invisible; its state 0 uninstantiated, 1 instantiated, 2 live.
// A 3D annotation without 3DA leaves the outputs as they are. Any output may be null.
bool PD3DAnnotGetActivation(const _t_PD3DViewPort& viewport, uint32_t* activation,
                            uint32_t* activation_state, uint32_t* deactivation,
                            uint32_t* deactivation_state);

inline bool PD3DViewPortIsActivated(const _t_PD3DViewPort& viewport) { return viewport.mActivated; }
inline bool PD3DViewPortSharesScene(const _t_PD3DViewPort& viewport) {
  return viewport.mSharesScene;
}

// Switches the viewport's scene on or off: shares are worked out again, listeners hear of it
// (change kind 0 or 1, with the annotation), and a scene switched on is shown its view.
void PD3DViewPortSetActive(_t_PD3DViewPort& viewport, bool active, bool force);
// Selector 1: the annotation's viewport, made only to switch it on.
void PD3DAnnotSetActive(PDAnnot annot, uint16_t active);

inline constexpr uint32_t kChangeActivated = 0;
inline constexpr uint32_t kChangeDeactivated = 1;

// Whether the annotation's scene is switched on; an annotation without a viewport is not, and
// gets none.
uint16_t PD3DAnnotIsActive(PDAnnot annot);

// Whether a named view was set and its change has not ended yet: the pending view counts only
// then, as the record keeps the last one after its change ends.
inline bool PD3DViewPortHasPendingView(const _t_PD3DViewPort& viewport) {
  return viewport.mViewChanged && viewport.mPendingView;
}
// Selectors 37 and 38: fields of a viewport that nothing sets, so 0; an annotation of no open
// document raises as its document is looked up.
uint16_t PD3DAnnotGetViewPortState(PDAnnot annot);

}  // namespace zolf::threed
