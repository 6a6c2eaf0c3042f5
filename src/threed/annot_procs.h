// What the "PD3D" table does for one annotation or instance that no other file of the module
// already offers: reloading, the run-time instance and views captured from it, instances of the
// table's own, the named resources of a scene.
#pragma once

#include <cstdint>

#include "threed/runtime_interface.h"
#include "zolf/annot.h"
#include "zolf/text.h"

namespace zolf::threed {

// Reads the scene's views again and binds the viewport anew; nothing without a viewport.
void PD3DAnnotRefresh(PDAnnot annot);
// The instance of the annotation's scene, never made here.
XyvoInstance* PD3DAnnotGetRuntimeInstance(PDAnnot annot);
// A new view of what the instance shows now, as a handle; the instance is made when needed.
struct _t_PD3DView* PD3DAnnotCaptureView(PDAnnot annot);
// An instance of the caller's own, which listeners hear of; raises kErrNeeds3DSupport without
// the run time.
XyvoInstance* PD3DRuntimeInstanceCreate();
void PD3DRuntimeInstanceRetire(XyvoInstance* instance);
// The scene's asset or resource of that name, or the null object.
CosObj PD3DAnnotGetResource(PDAnnot annot, KSText name);

}  // namespace zolf::threed
