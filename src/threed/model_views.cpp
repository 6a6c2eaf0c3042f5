/*
 * Appends the views stored in a 3D model to a list of view records. The run time keeps the
 * position of the walk itself, so the order of the property calls matters: the outer loop steps
 * from view to view, and for each usable one ModelView selects the node, visits its changed nodes,
 * and only then asks for the camera. The state number set before the loop is written to every
 * changed node visited and handed back when the walk ends.
 */
#include "threed/model_views.h"

#include "threed/runtime_nodes.h"
#include "threed/runtime_views.h"
#include "threed/view.h"

namespace zolf::threed {
namespace {

// The run time returns 0 for success. A failed query reads as 0, so callers see it as a flag that
// is off or a count of nothing.
int32_t Attribute32(XyvoInstance& instance, void* node, uint32_t id) {
  int32_t value = 0;
  return instance.GetNodeAttribute(node, id, &value) == 0 ? value : 0;
}

void* NodeAttribute(XyvoInstance& instance, void* node, uint32_t id) {
  void* value = nullptr;
  return instance.GetNodeAttribute(node, id, &value) == 0 ? value : nullptr;
}

// One model view as a view record, or nothing when the run time gives no camera for it.
SmartPointer<_t_PD3DView> ModelView(XyvoInstance& instance, void* node, uint32_t state) {
  const U16String name = PD3DRuntimeGetNodeName(&instance, node);
  void* second = NodeAttribute(instance, node, kXyvoNodeSecondName);
  const U16String second_name = second ? PD3DRuntimeGetNodeName(&instance, second) : U16String();
  SmartPointer<_t_PD3DView> view(new _t_PD3DView);
  XyvoCameraInfo camera;
  camera.node = node;
  instance.SetProperty(kXyvoModelViewSelect, &node);
  const int32_t changed = Attribute32(instance, node, kXyvoNodeChangedCount);
  for (int32_t at = 0; at < changed; ++at) {
    void* each =
        NodeAttribute(instance, node, at == 0 ? kXyvoNodeChangedFirst : kXyvoNodeChangedNext);
    if (!each) continue;
    // The parameters are collected before the view state is written to the node.
    PD3DRuntimeAddNodeParams(&instance, each, view->mNodeParams);
    instance.SetNodeAttribute(each, kXyvoNodeViewState, &state);
  }
  instance.SetProperty(kXyvoModelViewNext, &node);
  if (instance.GetProperty(kXyvoNamedViewCamera, &camera) != 0) return {};
  PD3DViewSetFromCamera(*view, camera, 0);
  PD3DViewSetExternalName(*view, name, nullptr);
  PD3DViewSetInternalName(*view, second_name, nullptr);
  if (Attribute32(instance, node, kXyvoNodeOwnProjection) != 0) {
    view->mHasProjection = true;
  } else {
    // Clears whatever projection the camera step above put into the record, so this has to come
    // after it.
    view->mMatrixSpecifier.clear();
    view->mProjection = PD3DProjection::kNone;
    view->mCenterOfOrbit = -1;
  }
  view->mHasBackground = false;
  PD3DRuntimeReadViewCrossSection(&instance, view, node);
  view->mHasCrossSection = view->mHasMeasurements = view->mHasRenderMode = true;
  view->mHasLighting = view->mHasNodeParams = view->mResetNodes = true;
  return view;
}

}  // namespace

uint16_t PD3DRuntimeReadViewCrossSection(XyvoInstance* instance, SmartPointer<_t_PD3DView> view,
                                         void* node) {
  if (!instance || !view || !node) return 0;
  XyvoCrossSection& section = view->mCrossSection;
  // The result of the query is not tested; clearing the flag first makes a failed query look like
  // a view without a section.
  section.has_section = 0;
  instance->GetNodeAttribute(node, kXyvoNodeCrossSection, &section);
  if (section.has_section == 0) return 0;
  view->mCrossSectionRead = true;
  section.filled = 1;
  section.plane_visible = 0;
  return 1;
}

// Returns 1 once the model is known to have views, even if none was usable and the list did not
// grow.
int32_t PD3DRuntimeAppendModelViews(XyvoInstance* instance, PD3DViewList& list) {
  if (!instance) return 0;
  void* root = instance->GetRootNode();
  if (!root || Attribute32(*instance, root, kXyvoRootHasViews) == 0) return 0;
  uint32_t state = 0;
  instance->SetProperty(kXyvoModelViewState, &state);
  int32_t count = 0;
  void* node = nullptr;
  instance->GetProperty(kXyvoModelViewCount, &count);
  instance->GetProperty(kXyvoModelViewFirst, &node);
  for (int32_t at = 0; at < count; ++at) {
    if (node && Attribute32(*instance, node, kXyvoNodeViewUsable) != 0) {
      if (SmartPointer<_t_PD3DView> view = ModelView(*instance, node, state)) {
        list.push_back(std::move(view));
      }
    }
    // Cleared first, so a failed step leaves null and the round that follows adds nothing, instead
    // of appending the same view twice.
    node = nullptr;
    instance->GetProperty(kXyvoModelViewEnd, &node);
  }
  instance->SetProperty(kXyvoModelViewSaved, &state);
  const int32_t zero = 0;
  instance->SetProperty(kXyvoModelViewReset, &zero);
  return 1;
}

}  // namespace zolf::threed
