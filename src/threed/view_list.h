// The whole view list of a scene: replaced and written back at once, and looked up by name,
// by dictionary or by the address handed out for a view.
#pragma once

#include "threed/reference_handler.h"
#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

using PD3DViewList = Vector<SmartPointer<_t_PD3DView>>;

// The same records in the same order.
bool PD3DSceneGraphViewsEqual(const _t_PD3DSceneGraph& scene, const PD3DViewList& list);

// Replaces the scene's views by `list`, or adds them behind its own with `append`, and writes
// the whole list into VA or Views; an empty list removes it. False when the scene object has the
// wrong kind. Each view's dictionary becomes its own; a RichMedia scene's views keep their
// snapshots and run-time state.
bool PD3DSceneGraphSetViews(_t_PD3DSceneGraph& scene, const PD3DViewList& list, bool notify,
                            bool append);

// Replaces the scene's views by those the run time makes: mode 0 none, 1 to 5 sets of standard
// views, 6 the views stored in the model; with `append` behind the scene's own. False without a
// run-time instance for modes 1 to 6, or when the list cannot be written.
bool PD3DSceneGraphRebuildViews(_t_PD3DSceneGraph& scene, uint32_t mode, bool notify, bool append);
// The same for the annotation's scene, appended and announced; 0 for an invalid annotation.
uint16_t PD3DAnnotRebuildViews(PDAnnot annot, uint32_t mode);

// The position of the view whose dictionary is this very object, or -1.
int32_t PD3DSceneGraphIndexOfViewDict(const _t_PD3DSceneGraph& scene, CosValue dict);
// The first view of that (non-empty) external name, or an empty pointer.
SmartPointer<_t_PD3DView> PD3DSceneGraphFindViewByName(const _t_PD3DSceneGraph& scene,
                                                       std::u16string_view name);
// The view registered under a handle; empty for 0 or an unknown handle.
SmartPointer<_t_PD3DView> PD3DViewFromHandle(const ExternalReferenceHandler<_t_PD3DView>& table,
                                             const _t_PD3DView* handle);

// Sets XN or IN of the view and of its dictionary; with a scene, its listeners hear of it.
void PD3DViewSetExternalName(_t_PD3DView& view, std::u16string_view name, _t_PD3DSceneGraph* scene);
void PD3DViewSetInternalName(_t_PD3DView& view, std::u16string_view name, _t_PD3DSceneGraph* scene);

}  // namespace zolf::threed
