/*
 * Turns what the run time reports into changes of the scene record and notices to listeners. Each
 * procedure gets its scene back as the untyped client pointer. Custom items are kept in the scene
 * and announced to its own callbacks, and tool reports update its list of tools, while events,
 * node changes and measurement changes go out as broadcasts. The broadcast records are locals, so
 * they last only until the procedure returns.
 */
#include "threed/runtime_callbacks.h"

#include <algorithm>

#include "runtime/error.h"
#include "threed/content_paths.h"
#include "threed/dict_helpers.h"
#include "threed/globals.h"
#include "threed/scene_instance.h"

namespace zolf::threed {
namespace {

// `missing` is what a pair without a procedure is reported as.
void Tell(const _t_PD3DSceneGraph& scene, uint32_t kind, const SmartPointer<PD3DCustomItem>& item,
          const char* missing) {
  // The kind is 1 for an added item and 0 for a removed one. A pair without a procedure does not
  // keep the others from being told.
  for (const PD3DCustomItemCallbackPair& pair : scene.mCustomItemCallbacks) {
    if (!pair.mCallback) {
      KSAssertFailed(__FILE__, __LINE__, missing);
      continue;
    }
    pair.mCallback(kind, item, pair.mClientData);
  }
}

std::u16string_view Wide(const char16_t* text) {
  // A view must not be built from a null pointer, so null text counts as empty.
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Adds an item of the kind whose type name `type` must be, or removes the item of `id`.
uint8_t CustomItem(uint8_t add, uint16_t kind, std::u16string_view type_name, const char16_t* id,
                   const char16_t* label, const char16_t* type, bool checked, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) return false;
  // Removal goes by the identifier alone; label and type are not looked at.
  if (!add) return PD3DSceneGraphRemoveCustomItem(*scene, Wide(id));
  // A wrong type does not stop the addition: it only makes the item's mState false.
  const bool matches = !Wide(type).empty() && Wide(type) == type_name;
  const SmartPointer<PD3DCustomItem> item =
      PD3DSceneGraphAddCustomItem(*scene, kind, id, label, matches);
  if (!item) return false;
  item->mChecked = checked;
  return true;
}

}  // namespace

SmartPointer<PD3DCustomItem> PD3DSceneGraphAddCustomItem(_t_PD3DSceneGraph& scene, uint16_t type,
                                                         const char16_t* id, const char16_t* label,
                                                         bool state) {
  SmartPointer<PD3DCustomItem> item(new PD3DCustomItem);
  item->mState = state;
  item->mId = Wide(id);
  item->mType = type;
  if (Wide(label).empty()) return {};
  item->mLabel = Wide(label);
  // Identifiers are not checked for duplicates: adding one twice keeps two items, and a removal
  // takes the earlier. The item is in the list before the callbacks run, so they can find it
  // there.
  scene.mCustomItems.push_back(item);
  Tell(scene, 1, item, "iter->mCallback != NULL");
  return item;
}

bool PD3DSceneGraphRemoveCustomItem(_t_PD3DSceneGraph& scene, std::u16string_view id) {
  SmartPointer<PD3DCustomItem> removed;
  const auto found = std::ranges::find_if(
      scene.mCustomItems, [&](const auto& item) { return item && item->mId == id; });
  if (found == scene.mCustomItems.end()) return false;
  // This copy keeps the item alive once the list has let go of it, since the callbacks still
  // receive it.
  removed = *found;
  scene.mCustomItems.erase(found);
  Tell(scene, 0, removed, "iter2->mCallback != NULL");
  return true;
}

void PD3DSceneGraphSetToolAvailable(_t_PD3DSceneGraph& scene, std::u16string_view name,
                                    bool available) {
  // The list holds the tools that are not available, so becoming available means being erased from
  // it.
  const auto found = std::ranges::find(scene.mTools, name);
  if (available) {
    if (found != scene.mTools.end()) scene.mTools.erase(found);
    return;
  }
  if (found == scene.mTools.end()) scene.mTools.emplace_back(name);
  // Tested even when the tool was listed already, so a lost tool does not stay current.
  if (name == scene.mCurrentTool) PD3DSceneGraphSetCurrentTool(scene, kNoTool, true);
}

uint8_t PD3DRuntimeToolButtonProc(uint8_t add, void*, const char16_t* id, const char16_t* label,
                                  const char16_t* type, void*, void* scene) {
  return CustomItem(add, 0, u"tool button", id, label, type, false, scene);
}

uint8_t PD3DRuntimeCheckedItemProc(uint8_t add, void*, const char16_t* id, const char16_t* label,
                                   const char16_t* type, uint8_t checked, void* scene) {
  return CustomItem(add, 1, u"checked", id, label, type, checked != 0, scene);
}

uint8_t PD3DRuntimeToolSelectedProc(uint8_t available, const char16_t* tool, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) return false;
  PD3DSceneGraphSetToolAvailable(*scene, Wide(tool), available != 0);
  return true;
}

void PD3DRuntimeEventProc(uint32_t code, void* data, uint32_t* event_data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) KSAssertFailed(__FILE__, __LINE__, "sg3D != NULL");
  // Event 100 needs the scene to find its annotation and ends here without one; other codes are
  // broadcast even with a null mSceneGraph. For event 100 mData points to a PD3DAnnotEventData,
  // for the others it is the run time's own pointer, which may be null.
  if (code == kRuntimeEventAnnot) {
    if (!scene) return;
    PD3DAnnotEventData record{PD3DSceneGraphFindAnnot(*scene), event_data ? *event_data : 0};
    PD3DRuntimeEvent event{scene, code, &record};
    PD3DBroadcastChange(kChangeRuntimeEvent, &event);
    return;
  }
  PD3DRuntimeEvent event{scene, code, event_data};
  PD3DBroadcastChange(kChangeRuntimeEvent, &event);
}

bool PD3DRuntimeNodeParamChangedProc(void* node, uint32_t value, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) KSAssertFailed(__FILE__, __LINE__, "sg3D != NULL");
  // As with most events, a missing scene is reported but the change still goes out, with a null
  // mSceneGraph.
  PD3DNodeParamChangedData changed{scene, node, value};
  PD3DBroadcastChange(kChangeNodeParam, &changed);
  return true;
}

void PD3DRuntimeMeasurementChangedProc(uint32_t id, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  // Follows the loop: it ends as the view that holds the measurement or, when none does, as the
  // last view of the scene, and is empty when there are no views.
  SmartPointer<_t_PD3DView> reached;
  _t_PD3DMeasurement* record = nullptr;
  for (const SmartPointer<_t_PD3DView>& view : scene->mViews) {
    reached = view;
    if (!view) continue;
    const auto found = std::ranges::find_if(view->mMeasurements, [&](const auto& measurement) {
      return measurement.mData.id == static_cast<int32_t>(id);
    });
    if (found != view->mMeasurements.end()) {
      record = &*found;
      break;
    }
  }
  PD3DMeasurementChangedData changed{reached, static_cast<int32_t>(id)};
  // Sent before the record is read again, so listeners still find the earlier values in the view.
  // It is sent for an unknown id too.
  PD3DBroadcastChange(kChangeMeasurement, &changed);
  if (!record) return;
  if (scene->mRuntimeInstance) {
    scene->mRuntimeInstance->ReadMeasurement(record->mData, static_cast<int32_t>(id));
  }
  // Comes after the reading, so that it works from the new values; without an instance it uses
  // those already held.
  PD3DMeasurementWriteTextKeys(*record);
}

// Answers 0 to every query and uses none of its arguments.
uint8_t PD3DRuntimeHostQueryProc(void*, void*, void*, void*, void*, void*) { return false; }

}  // namespace zolf::threed
