// What the run time tells the library through the callbacks that a started instance gets: custom
// user-interface items, tools becoming available or not, its own events, and the node parameters
// and measurements that the user changed in the 3D view. Most end in a 3D change broadcast.
#pragma once

#include <cstdint>

#include "threed/scene_records.h"

namespace zolf::threed {

// A new custom item of `type` (0 tool button, 1 checkable item); kept, and announced to the
// scene's custom-item callbacks, only with a label. Empty without one.
SmartPointer<PD3DCustomItem> PD3DSceneGraphAddCustomItem(_t_PD3DSceneGraph& scene, uint16_t type,
                                                         const char16_t* id, const char16_t* label,
                                                         bool state);
// Removes the first item of exactly that identifier and tells the callbacks; whether there was one.
bool PD3DSceneGraphRemoveCustomItem(_t_PD3DSceneGraph& scene, std::u16string_view id);
// Keeps the set of tools the run time cannot offer; losing the current tool makes "_no_tool"
// current and default.
void PD3DSceneGraphSetToolAvailable(_t_PD3DSceneGraph& scene, std::u16string_view name,
                                    bool available);

uint8_t PD3DRuntimeToolButtonProc(uint8_t add, void*, const char16_t* id, const char16_t* label,
                                  const char16_t* type, void*, void* scene);
uint8_t PD3DRuntimeCheckedItemProc(uint8_t add, void*, const char16_t* id, const char16_t* label,
                                   const char16_t* type, uint8_t checked, void* scene);
uint8_t PD3DRuntimeToolSelectedProc(uint8_t available, const char16_t* tool, void* scene);
void PD3DRuntimeEventProc(uint32_t code, void* scene, uint32_t* data);
bool PD3DRuntimeNodeParamChangedProc(void* node, uint32_t value, void* scene);
void PD3DRuntimeMeasurementChangedProc(uint32_t id, void* scene);
uint8_t PD3DRuntimeHostQueryProc(void*, void*, void*, void*, void*, void* scene);

// What the broadcasts of these carry.
struct PD3DRuntimeEvent {
  _t_PD3DSceneGraph* mSceneGraph;
  uint32_t mCode;
  void* mData;
};
struct PD3DAnnotEventData {  // event 100
  CosObj mAnnot;
  uint32_t mValue;
};
struct PD3DNodeParamChangedData {
  _t_PD3DSceneGraph* mSceneGraph;
  void* mNode;
  uint32_t mAttribute;
};
struct PD3DMeasurementChangedData {
  SmartPointer<_t_PD3DView> mView;
  int32_t mMeasurementId;
};

inline constexpr uint32_t kChangeRuntimeEvent = 10;
inline constexpr uint32_t kChangeNodeParam = 11;
inline constexpr uint32_t kChangeMeasurement = 15;
inline constexpr uint32_t kRuntimeEventAnnot = 100;
inline constexpr char16_t kNoTool[] = u"_no_tool";

}  // namespace zolf::threed
