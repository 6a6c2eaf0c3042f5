/*
 * Keeps a scene's list of views and the array of view dictionaries in its scene object in step. A
 * rebuild asks the run time for cameras, either standard ones or those of the model's view nodes,
 * makes a view from each one it gets, and passes the list to PD3DSceneGraphSetViews. That function
 * writes the views into a new array, stores it under the scene's key and then tells the listeners.
 * The remaining functions find a view by dictionary, name or handle, or rename one in memory and
 * in its dictionary together.
 */
#include "threed/view_list.h"

#include "document/document.h"
#include "runtime/error.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "threed/runtime_nodes.h"
#include "threed/runtime_views.h"
#include "threed/scene_instance.h"
#include "threed/scene_views.h"
#include "values/encoding/icu.h"
#include "values/encoding/pdf_text.h"
#include "zolf/cos.h"

namespace zolf::threed {
namespace {

// A dictionary is a RichMedia scene and keeps its views in Views; otherwise the object is a 3D
// stream, which keeps them in VA.
CosKey ListKey(const _t_PD3DSceneGraph& scene) {
  return scene.mSceneObj.IsDict() ? CosKey("Views") : CosKey("VA");
}

CosDict WriteView(_t_PD3DSceneGraph& scene, _t_PD3DView& view, CosDoc doc) {
  const bool extras = scene.mSceneObj.IsDict();  // a RichMedia scene's views keep them
  const CosDict dict = PD3DViewToCosObj(view, doc, extras, true);
  view.mCosObj = dict;
  return dict;
}

void SetName(_t_PD3DView& view, U16String& field, std::u16string_view name, std::string_view key,
             _t_PD3DSceneGraph* scene) {
  field.assign(name);
  // A view that has not been written yet has no dictionary, so its name goes out with the first
  // write. With a null scene nobody is told, which suits a view that is not in a list yet.
  if (const CosDict dict = view.mCosObj.AsDict()) dict.PutString(key, EncodePdfText(name));
  if (scene) PD3DBroadcastChange(kChangeViews, scene);
}

// Names compare as texts do (KSTextCmp): by the root collation, so that canonically equal
// spellings name the same view.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a == b) return true;
  const std::optional<int> order = icu_calls::Collate(a, b);
  // A failed comparison counts as different, so an error cannot make two names match.
  return order && *order == 0;
}

struct CameraRequest {
  int32_t standard_view;
  bool orthographic;
};

// The standard views that modes 1 to 5 ask for, in order.
Vector<CameraRequest> RequestsOf(uint32_t mode) {
  // The first three views share one projection and the fourth has its own. Mode 3, for example,
  // asks for views 0, 2 and 5 orthographic and view 6 perspective.
  const auto four = [](bool first_three, bool last) {
    return Vector<CameraRequest>{{0, first_three}, {2, first_three}, {5, first_three}, {6, last}};
  };
  switch (mode) {
    case 1:
      return four(true, true);
    case 2:
      return four(false, false);
    case 3:
      return four(true, false);
    case 4:
      return four(false, true);
    case 5:
      return {{0, true}, {2, true}, {5, true}, {1, true}, {3, true}, {4, true}};
    default:
      return {};
  }
}

// The views of the model's own view nodes that the run time can show.
void AppendModelNodeViews(XyvoInstance& instance, PD3DViewList& list) {
  const int32_t count = instance.GetNodeCount();
  for (int32_t at = 0; at < count; ++at) {
    void* node = instance.GetNodeByIndex(at);
    if (!node) continue;
    int32_t usable = 0;
    if (instance.GetNodeAttribute(node, kXyvoNodeViewUsable, &usable) != 0) continue;
    if (!instance.NodeHasKind(node, kXyvoViewNode)) continue;
    const U16String name = PD3DRuntimeGetNodeName(&instance, node);
    // The name has to lead back to a node of the instance; a node whose name finds nothing gives
    // no view.
    if (!instance.FindNodeByName(XyvoString(name.c_str()))) continue;
    SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    XyvoCameraInfo camera;
    // The node goes in through the same structure that the camera comes back in, so it must be set
    // before the call.
    camera.node = node;
    if (instance.GetProperty(kXyvoNamedViewCamera, &camera) != 0) continue;
    PD3DViewSetFromCamera(*view, camera, 0);
    PD3DViewSetExternalName(*view, name, nullptr);
    view->mHasProjection = true;
    // Such a view carries a camera only. With these flags off the writer leaves out the matching
    // blocks, so showing the view does not impose a background, render mode or lighting of its
    // own.
    view->mHasBackground = view->mHasCrossSection = view->mHasMeasurements = false;
    view->mHasRenderMode = view->mHasLighting = view->mHasNodeParams = false;
    list.push_back(std::move(view));
  }
}

}  // namespace

bool PD3DSceneGraphRebuildViews(_t_PD3DSceneGraph& scene, uint32_t mode, bool notify, bool append) {
  PD3DViewList list;
  XyvoInstance* instance = PD3DSceneGraphGetInstance(scene, true, nullptr, nullptr, 0);
  if (mode != 0) {
    // Modes other than 0 need the run time and fail here before anything has changed. Mode 0 goes
    // on without it, with an empty list.
    if (!instance) return false;
    if (mode == 6) {
      AppendModelNodeViews(*instance, list);
    } else {
      for (const CameraRequest& request : RequestsOf(mode)) {
        XyvoCameraInfo camera;
        camera.standard_view = request.standard_view;
        camera.projection = request.orthographic ? 1 : 0;
        // A camera that the run time cannot give is skipped, so the list may be shorter than the
        // requests.
        if (instance->GetProperty(kXyvoStandardCamera, &camera) != 0) continue;
        SmartPointer<_t_PD3DView> view(new _t_PD3DView);
        view->mHasProjection = true;
        PD3DViewSetFromCamera(*view, camera, 0);
        list.push_back(std::move(view));
      }
    }
  }
  if (instance) PD3DRuntimeApplyNodeParams(instance, scene.mNodeParams, nullptr);
  return PD3DSceneGraphSetViews(scene, list, notify, append);
}

// Adds the rebuilt views to those already there and notifies the listeners. The result is 0 for an
// invalid annotation, for one without a viewport or scene, and when the rebuild fails.
uint16_t PD3DAnnotRebuildViews(PDAnnot annot, uint32_t mode) {
  if (!PDAnnotIsValid(annot)) return 0;
  const CosDict dict(annot);
  const SmartPointer<_t_PD3DViewPort> viewport =
      PD3DAnnotGetViewPort(FindDocument(dict), dict, true);
  if (!viewport) return 0;
  const SmartPointer<_t_PD3DSceneGraph> scene = PD3DViewPortGetSceneGraph(*viewport);
  return scene && PD3DSceneGraphRebuildViews(*scene, mode, true, true) ? 1 : 0;
}

bool PD3DSceneGraphViewsEqual(const _t_PD3DSceneGraph& scene, const PD3DViewList& list) {
  return scene.mViews == list;
}

bool PD3DSceneGraphSetViews(_t_PD3DSceneGraph& scene, const PD3DViewList& list, bool notify,
                            bool append) {
  // An equal list ends here as a success, with no dictionary written and no change announced.
  if (PD3DSceneGraphViewsEqual(scene, list)) return true;
  const bool rich_media = scene.mSceneObj.IsDict();
  if (!rich_media && !scene.mSceneObj.IsStream()) return false;
  const CosDict holder = scene.mSceneObj.AsDict();
  const CosKey key = ListKey(scene);
  // An empty list removes the key rather than leaving an empty array behind, and does so with
  // append set as well.
  if (list.empty()) {
    scene.mViews.clear();
    holder.Remove(key);
    return true;
  }
  const CosDoc doc = holder.Doc();
  // The views are written into a new array that replaces the old one only when complete, so until
  // then the key still holds the previous array.
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  if (append) {
    // Appending to a vector while walking the same vector would invalidate the iteration, hence
    // the copy. It copies the pointers, not the views.
    const PD3DViewList added = list;  // the list may be the scene's own
    for (const SmartPointer<_t_PD3DView>& view : added) {
      if (view) scene.mViews.push_back(view);
    }
    // The earlier views are written again too, because the new array has to hold the whole list.
    for (const SmartPointer<_t_PD3DView>& view : scene.mViews) {
      array.Append(WriteView(scene, *view, doc));
    }
  } else {
    for (size_t index = 0; index < list.size(); ++index) {
      // A null view becomes a null element, so that an index in the array is also the index in the
      // list.
      const CosValue written = list[index] ? WriteView(scene, *list[index], doc) : CosValue();
      array.Put(static_cast<int32_t>(index), written);
    }
  }
  holder.Put(key, array);
  if (!append && &list != &scene.mViews) scene.mViews = list;
  if (notify) PD3DBroadcastChange(kChangeViews, &scene);
  return true;
}

int32_t PD3DSceneGraphIndexOfViewDict(const _t_PD3DSceneGraph& scene, CosValue dict) {
  // A view not yet written has a null dictionary; without this test a null argument would match
  // it.
  if (!dict.AsDict()) return -1;
  for (size_t index = 0; index < scene.mViews.size(); ++index) {
    const auto& view = scene.mViews[index];
    if (view && view->mCosObj == dict) return static_cast<int32_t>(index);
  }
  return -1;
}

SmartPointer<_t_PD3DView> PD3DSceneGraphFindViewByName(const _t_PD3DSceneGraph& scene,
                                                       std::u16string_view name) {
  for (const SmartPointer<_t_PD3DView>& view : scene.mViews) {
    // The first match in list order wins. A view without an external name is not found, not even
    // by an empty name.
    if (view && !view->mExternalName.empty() && SameName(view->mExternalName, name)) return view;
  }
  return {};
}

SmartPointer<_t_PD3DView> PD3DViewFromHandle(const ExternalReferenceHandler<_t_PD3DView>& table,
                                             const _t_PD3DView* handle) {
  // The handle is only a key into the table and is not dereferenced here.
  return handle ? table.Find(handle) : SmartPointer<_t_PD3DView>();
}

void PD3DViewSetExternalName(_t_PD3DView& view, std::u16string_view name,
                             _t_PD3DSceneGraph* scene) {
  SetName(view, view.mExternalName, name, "XN", scene);
}

void PD3DViewSetInternalName(_t_PD3DView& view, std::u16string_view name,
                             _t_PD3DSceneGraph* scene) {
  SetName(view, view.mInternalName, name, "IN", scene);
}

}  // namespace zolf::threed
