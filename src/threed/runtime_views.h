// Views as the run time holds them: read back from an instance, overlaid one on another, and the
// viewport's side of the run time's changes of view.
#pragma once

#include <cstdint>

#include "threed/scene_records.h"

namespace zolf::threed {

// Copies each block that `source` sets onto `target`, marking it set there; the measurements are
// replaced, and the external name taken unless both are one view.
void PD3DViewMerge(_t_PD3DView& target, const _t_PD3DView& source);

// The camera of a run-time record, seen on a page of that rotation.
void PD3DViewSetFromCamera(_t_PD3DView& view, const XyvoCameraInfo& camera, uint16_t rotation);

// Reads the instance's camera (its other form with `alternative`), background, cross section,
// render mode and lighting into the view; a block the run time does not answer is left unset.
// Nothing without an instance.
void PD3DViewReadFromRuntime(_t_PD3DView& view, XyvoInstance* instance, uint16_t rotation,
                             bool alternative);

// Pushes each block the view sets into the instance: background, cross section, render mode,
// lighting, node overrides (after the scene's own with NR), state, camera and measurements. The
// view area is in the page's orientation. 1 when the camera was taken with the transition.
uint16_t PD3DViewApplyToRuntime(_t_PD3DView& view, XyvoInstance* instance, uint16_t rotation,
                                uint32_t width, uint32_t height, bool transition,
                                const PD3DNodeParamsMap* scene_nodes);

inline constexpr uint32_t kChangeMeasurementAdded = 17;

// Tells the instance, when there is one, that a view was applied (property 3 set to 1).
void PD3DViewPortSetProperty3(_t_PD3DViewPort& viewport);

// The run time moved the camera: the current view is marked to be read back, or, for a scene
// that viewports share, read back at once with `read_now`. Nothing while a view is pushed.
void PD3DViewPortOnRuntimeViewChange(_t_PD3DViewPort& viewport, bool read_now);

// Ends a change to a named view: the view-changed flag is cleared, listeners hear which comments
// that view had, and the current view keeps no node overrides.
void PD3DViewPortEndViewChange(_t_PD3DViewPort& viewport);

// Ends the change of view and forgets the current view.
void PD3DViewPortDropCurrentView(_t_PD3DViewPort& viewport);

}  // namespace zolf::threed
