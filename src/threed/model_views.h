// The views that a model itself defines, read from the run time into view records of the
// library.
#pragma once

#include <cstdint>

#include "threed/runtime_interface.h"
#include "threed/smart_pointer.h"
#include "threed/view_list.h"

namespace zolf::threed {

// Node attributes and properties of the model's own views.
inline constexpr uint32_t kXyvoNodeOwnProjection = 21;
inline constexpr uint32_t kXyvoNodeSecondName = 38;
inline constexpr uint32_t kXyvoRootHasViews = 48;
inline constexpr uint32_t kXyvoNodeCrossSection = 56;
inline constexpr uint32_t kXyvoNodeChangedCount = 57;
inline constexpr uint32_t kXyvoNodeChangedFirst = 58;
inline constexpr uint32_t kXyvoNodeChangedNext = 59;
inline constexpr uint32_t kXyvoNodeViewState = 60;

// When the model view of `node` has a cross section of its own, reads it into the view, filled and
// with its plane hidden, and answers 1; otherwise 0.
uint16_t PD3DRuntimeReadViewCrossSection(XyvoInstance* instance, SmartPointer<_t_PD3DView> view,
                                         void* node);
// Appends a view for each usable model view whose camera the run time gives, named after its
// node, with the parameters of the nodes it sets; the run time's current view state is kept. 0
// when there is no instance, no root, or the model defines no views.
int32_t PD3DRuntimeAppendModelViews(XyvoInstance* instance, PD3DViewList& list);

}  // namespace zolf::threed
