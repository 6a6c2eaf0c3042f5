// The predefined views of a scene: VA of a 3D stream, or Views of a RichMediaContent dictionary
// (ISO 32000-1 13.6.2; ISO 32000-2 13.7.2.2), loaded into the scene and stored back one by one.
#pragma once

#include "threed/scene_records.h"

namespace zolf::threed {

// A stream of Subtype U3D or PRC whose Type, when given, is a 3D or RichMedia one.
bool PD3DIsValid3DStream(CosValue object);

// Lets go of the scene's run-time instance, retiring it when asked; listeners hear of it first.
void PD3DSceneGraphReleaseInstance(_t_PD3DSceneGraph& scene, bool retire);

// Reads the scene of `annot` and its views, and its animation style into the cache. False when
// the annotation names content of the wrong kind; a view's raise passes out, keeping the views
// read before it.
bool PD3DSceneGraphLoadViews(_t_PD3DSceneGraph& scene, CosDict annot);

// Writes the view into the scene's list (VA or Views, made indirect first) at `index`, or at the
// end for a negative or too large one; `notify` broadcasts the change of views.
bool PD3DSceneGraphAddView(_t_PD3DSceneGraph& scene, SmartPointer<_t_PD3DView> view, int32_t index,
                           bool notify);

// The same external and internal names.
bool PD3DViewIsSameView(const _t_PD3DView& a, const _t_PD3DView& b);

inline constexpr uint32_t kChangeViews = 6;
inline constexpr uint32_t kChangeInstanceRetiring = 5;
inline constexpr uint32_t kChangeInstanceReleasing = 12;

}  // namespace zolf::threed
