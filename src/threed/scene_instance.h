// The run-time instance of a scene: made on demand with the scene's content loaded into it,
// started with what the library hands a fresh instance, and released again; and the scene-wide
// exchanges with it, the current tool above all.
#pragma once

#include <cstdint>
#include <string_view>

#include "threed/scene_records.h"

namespace zolf::threed {

// The scene's instance. Without one, and with `create`, one is made and loaded when the run time
// can be had; `created` and `failed` (either may be null) tell how that went. A missing run time
// is logged in the document's error log, once for the scene, and gives null; another raise
// passes out after the instance was released.
XyvoInstance* PD3DSceneGraphGetInstance(_t_PD3DSceneGraph& scene, bool create, bool* created,
                                        bool* failed, uint32_t flags);

// The instance of the viewport's scene, made with `create`. A fresh instance is shown the
// viewport's current view.
XyvoInstance* PD3DViewPortGetInstance(_t_PD3DViewPort& viewport, bool create = false,
                                      uint32_t flags = 0);

// Makes an instance and loads the scene's content into it: its 3D stream, or the assets of its
// RichMedia configuration. 1 when that worked.
uint16_t PD3DSceneGraphCreateInstance(_t_PD3DSceneGraph& scene);
// Loads the 3D stream's model, once unless forced; whether the instance is ready then. A load
// that fails without a warning raises kErrSyntax after the instance was retired.
bool PD3DSceneGraphLoadModel(_t_PD3DSceneGraph& scene, bool force);
// Loads the active configuration's main asset and the further instances bound to it; 1 when the
// content was loaded.
bool PD3DSceneGraphLoadRichMedia(_t_PD3DSceneGraph& scene, bool force);

// What a fresh instance is told once its content is loaded: the compatibility setting for old
// models, the library's callbacks, the animation style and the border width.
void PD3DSceneGraphStartInstance(_t_PD3DSceneGraph& scene);
// Listeners hear of the new instance (change kind 3).
void PD3DSceneGraphApplyHostSettings(_t_PD3DSceneGraph& scene);

// Makes the tool current, and the default too with `also_default`; the instance and listeners
// (change kind 23) are told.
void PD3DSceneGraphSetCurrentTool(_t_PD3DSceneGraph& scene, const char16_t* name,
                                  bool also_default);
// The run time changed its tool.
bool PD3DToolChangedProc(const char16_t* tool, void* scene);

// The load status of a model from its result flags: 258, 256 or 257 for the warnings, else 0.
int32_t PD3DLoadStatusOf(uint32_t result_flags);

inline constexpr uint32_t kChangeInstanceCreated = 3;
inline constexpr uint32_t kChangeContentLoaded = 4;
inline constexpr uint32_t kChangeSceneLoading = 16;
inline constexpr uint32_t kChangeTool = 23;

}  // namespace zolf::threed
