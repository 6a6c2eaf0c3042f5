// The views a viewport keeps: the current view (what the run time shows or will show), the
// pending view (the last named view set, which decides which comments show) and a copy of the
// annotation's default view; how a view is set and pushed to the run time, and how it becomes
// the annotation's initial view.
#pragma once

#include <cstdint>

#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

// The current view, made from the default view when there is none and read back from the run
// time when it may have moved; empty when the annotation has no view at all.
SmartPointer<_t_PD3DView> PD3DViewPortGetCurrentView(_t_PD3DViewPort& viewport);
inline SmartPointer<_t_PD3DView> PD3DViewPortGetPendingView(const _t_PD3DViewPort& viewport) {
  return viewport.mPendingView;
}
inline uint16_t PD3DViewPortGetRotation(const _t_PD3DViewPort& viewport) {
  return viewport.mRotation;
}
// The rotation that the run time's views and live frames are turned by: none, whatever the page's
// rotation. The page's drawing turns a 3D annotation's picture with the page, as it turns every
// annotation's appearance, so the run time is told views and renders frames in the page's own
// orientation: a page turned by 90 draws as the turned picture of the unturned page, and an
// annotation draws the same whether or not P names its page. The still that becomes a poster is
// the exception: it takes the page's rotation (see PD3DViewPortCreateImage).
inline constexpr uint16_t kFrameRotation = 0;

// The view's own dictionary, or a new 3D view dictionary written from it into `doc`; the view
// itself is left as it is.
CosDict PD3DViewGetCosDict(_t_PD3DView& view, CosDoc doc);

// The scene's default view: DV of its 3D stream, or the RichMedia default view, else a new one.
SmartPointer<_t_PD3DView> PD3DSceneGraphGetDefaultView(_t_PD3DSceneGraph& scene);

// The annotation's default view (3DV, or RichMedia's activation view), else the scene's. With
// `use_cache` a copy with every block set, kept for the next call.
SmartPointer<_t_PD3DView> PD3DViewPortGetDefaultView(_t_PD3DViewPort& viewport, bool use_cache);

// Whether the file gives the annotation a default view of its own (3DV, DV of its 3D stream, or
// RichMedia's activation view), as against one the run time makes.
bool PD3DViewPortHasStoredDefaultView(_t_PD3DViewPort& viewport);

// A side of a drawing rectangle in whole points, truncated toward zero; what then lies beyond 32
// unsigned bits raises 0x4000000c after an assertion report.
uint32_t PD3DRectSidePoints(KSFixed from, KSFixed to);

// Sets a view on the viewport, merging it into the current view; `apply` pushes the current
// view to the run time, `notify` tells listeners the annotation's view changed. The result is
// the push's: 1 when the run time took the view with its transition, else 0.
uint16_t PD3DViewPortSetView(_t_PD3DViewPort& viewport, SmartPointer<_t_PD3DView> view, bool apply,
                             bool notify, bool shared_scene);

// Shows the default view again.
void PD3DViewPortResetToDefaultView(_t_PD3DViewPort& viewport);

// Makes the view, over the current one, the annotation's initial view: 3DV, or the View of a
// RichMedia activation. Nobody hears of it.
void PD3DViewPortSaveInitialView(_t_PD3DViewPort& viewport, const SmartPointer<_t_PD3DView>& view);

// Works out again which active viewports of the document show one scene.
void PD3DViewPortMarkSharedScene(_t_PD3DViewPort& viewport);

// The annotation's current view as a handle of the thread; null for an invalid annotation or
// when there is no view.
_t_PD3DView* PD3DAnnotGetCurrentView(PDAnnot annot);
// Makes the view of a handle the annotation's default view and shows it.
void PD3DAnnotSetDefaultView(PDAnnot annot, _t_PD3DView* handle);
// Shows the view of a handle, pushed to the run time and announced.
void PD3DAnnotGoToView(PDAnnot annot, _t_PD3DView* handle);

// Adds a copy of the view of a handle at the end of the annotation's views, announced.
void PD3DAnnotAddView(PDAnnot annot, _t_PD3DView* handle);
// Sets and stores the annotation's animation style: kind 0 none, 1 linear, 2 oscillating.
void PD3DAnnotSetAnimationStyle(PDAnnot annot, uint32_t kind, uint32_t play_count, float speed);

inline constexpr uint32_t kChangeAnnotView = 7;

}  // namespace zolf::threed
