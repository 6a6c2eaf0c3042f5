#include "threed/view_list.h"

#include "threed/globals.h"
#include "threed/scene_views.h"
#include "values/encoding/pdf_text.h"
#include "zolf/cos.h"

namespace zolf::threed {
namespace {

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
  if (const CosDict dict = view.mCosObj.AsDict()) dict.PutString(key, EncodePdfText(name));
  if (scene) PD3DBroadcastChange(kChangeViews, scene);
}

}  // namespace

bool PD3DSceneGraphViewsEqual(const _t_PD3DSceneGraph& scene, const PD3DViewList& list) {
  return scene.mViews == list;
}

bool PD3DSceneGraphSetViews(_t_PD3DSceneGraph& scene, const PD3DViewList& list, bool notify,
                            bool append) {
  if (PD3DSceneGraphViewsEqual(scene, list)) return true;
  const bool rich_media = scene.mSceneObj.IsDict();
  if (!rich_media && !scene.mSceneObj.IsStream()) return false;
  const CosDict holder = scene.mSceneObj.AsDict();
  const CosKey key = ListKey(scene);
  if (list.empty()) {
    scene.mViews.clear();
    holder.Remove(key);
    return true;
  }
  const CosDoc doc = holder.Doc();
  const CosArray array = CosArray::New(doc, CosKind::kIndirect);
  if (append) {
    const PD3DViewList added = list;  // the list may be the scene's own
    for (const SmartPointer<_t_PD3DView>& view : added) {
      if (view) scene.mViews.push_back(view);
    }
    for (const SmartPointer<_t_PD3DView>& view : scene.mViews) {
      array.Append(WriteView(scene, *view, doc));
    }
  } else {
    for (size_t index = 0; index < list.size(); ++index) {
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
    if (view && !view->mExternalName.empty() && view->mExternalName == name) return view;
  }
  return {};
}

SmartPointer<_t_PD3DView> PD3DViewFromHandle(const ExternalReferenceHandler<_t_PD3DView>& table,
                                             const _t_PD3DView* handle) {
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
