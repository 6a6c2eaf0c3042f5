// Comments attached to views of a 3D or RichMedia annotation: a markup annotation whose ExData
// names the annotation (3DA or Annot) and one of its views (3DV or View). Each viewport files
// the comments of its page by view dictionary, so that only those of the pending view show.
#pragma once

#include <cstdint>

#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

// The viewport of the annotation that the comment's ExData names, made when needed; empty for
// no such annotation. A name (NM) is looked up on the comment's page, and with `repair` the
// ExData then points to the annotation itself. Given a page, a target dictionary that is not one
// of the page's annotations is looked up by its own NM.
SmartPointer<_t_PD3DViewPort> PD3DMarkupGetTargetViewPort(PDAnnot comment, bool repair,
                                                          PDPage page = nullptr);

// The view that the comment's ExData names, keeping its dictionary; empty when none.
SmartPointer<_t_PD3DView> PD3DMarkupReadView(PDAnnot comment,
                                             SmartPointer<_t_PD3DViewPort> viewport);

// Files the comments of the annotation's page under their views, afresh.
void PD3DViewPortBuildMarkupMap(_t_PD3DViewPort& viewport);
// Files one more comment, when the map is built; listeners hear of its view.
void PD3DViewPortAddMarkup(_t_PD3DViewPort& viewport, PDAnnot comment);

// The comments filed under the view's dictionary, or null.
const PD3DMarkupList* PD3DViewPortFindMarkupsForView(_t_PD3DViewPort& viewport,
                                                     const _t_PD3DView* view);
inline bool PD3DViewPortIsMarkupMapBuilt(const _t_PD3DViewPort& viewport) {
  return viewport.mMarkupMapBuilt;
}
// Whether any comment is filed under a view.
bool PD3DViewPortHasMarkups(_t_PD3DViewPort& viewport);
// Whether the comment's target annotation has comments filed; no viewport is made for it.
bool PD3DAnnotHasViewComments(PDAnnot annot);
// Whether the comment belongs to the view that its annotation has just been set to.
bool PD3DMarkupIsShown(PDAnnot comment);
// A comment on the views of a 3D annotation that has comments filed, while its view is not the
// one shown: page drawing leaves it out.
bool PD3DMarkupIsHidden(CosDict annot);

// Takes the comment off its view's list (that of `view`, else the one its ExData names), and
// with `remove_exdata` removes its ExData. `notify` tells listeners of the view.
void PD3DViewPortDetachMarkup(_t_PD3DViewPort& viewport, PDAnnot comment,
                              SmartPointer<_t_PD3DView> view, bool notify, bool remove_exdata);

// The scene view that a comment's ExData names, when it is not one of the scene's own view
// dictionaries: an equal scene view, or the named view added to the scene; the ExData then points
// to that view's dictionary. Empty otherwise.
SmartPointer<_t_PD3DView> PD3DSceneGraphViewForMarkup(_t_PD3DSceneGraph& scene, CosDict exdata);

// For the "PD3D" table: the target annotation of a comment (no viewport made), or the null
// object; the view the comment names as a handle of the thread, or null.
CosObj PD3DMarkupGetTargetAnnot(PDAnnot comment);
_t_PD3DView* PD3DMarkupGetView(PDAnnot comment);

inline constexpr uint32_t kChangeVisibleMarkups = 8;
inline constexpr uint32_t kChangeMarkupView = 9;

}  // namespace zolf::threed
