// Where the parts of a 3D or RichMedia annotation are found (ISO 32000-1 13.6.2; ISO 32000-2
// 13.7): each lookup follows a fixed path of keys and gives the null object, false or 0 when a
// step is missing or of the wrong type, so that the two kinds of annotation differ only here.
#pragma once

#include <cstdint>
#include <string_view>

#include "threed/scene_records.h"
#include "zolf/annot.h"

namespace zolf::threed {

// Subtype RichMedia.
bool PD3DAnnotIsRichMedia(CosDict annot);

// RichMediaSettings / Activation.
CosDict PD3DAnnotGetRichMediaActivation(CosDict annot);
// RichMediaContent.
CosDict PD3DAnnotGetRichMediaContent(CosDict annot);
// The activation's View, else the first of RichMediaContent's Views.
CosDict PD3DAnnotGetRichMediaDefaultViewDict(CosDict annot);
// The activation's Presentation.
CosDict PD3DAnnotGetRichMediaPresentation(CosDict annot);
// The activation's Configuration, else the first of RichMediaContent's Configurations; none
// without an activation.
CosDict PD3DAnnotGetRichMediaConfiguration(CosDict annot);
// The first of the configuration's Instances.
CosDict PD3DAnnotGetRichMediaInstance(CosDict annot);
// That instance's Asset, else its Resource.
CosDict PD3DAnnotGetRichMediaInstanceAsset(CosDict annot);

// Whether the annotation has a RichMediaSettings dictionary, whatever its Subtype.
bool PD3DViewPortHasRichMediaSettings(const _t_PD3DViewPort& viewport);
// The boolean Transparent of a RichMedia presentation or of a 3D annotation's 3DA; else false.
bool PD3DViewPortIsTransparent(const _t_PD3DViewPort& viewport);
// The dictionary of the page that holds the annotation, kept once found; null on no page.
CosValue PD3DViewPortGetPageDict(_t_PD3DViewPort& viewport);

inline bool PD3DSceneGraphIsRichMedia(const _t_PD3DSceneGraph& scene) {
  return scene.mSceneObj.IsDict();
}
// The annotation whose viewport shows this scene, found among the document's viewports, whose
// scenes are made on the way; null when none does.
CosDict PD3DSceneGraphFindAnnot(const _t_PD3DSceneGraph& scene);
// The annotation's RichMediaContent, kept once found.
CosValue PD3DSceneGraphGetRichMediaContent(_t_PD3DSceneGraph& scene);
// The RichMedia default view dictionary of the scene's annotation, or null.
CosDict PD3DSceneGraphGetRichMediaDefaultViewDict(const _t_PD3DSceneGraph& scene);
// The viewport's configuration, else the first of the scene object's Configurations.
CosValue PD3DSceneGraphGetActiveConfiguration(const _t_PD3DSceneGraph& scene);
// The content kind of the configuration, or of the active one when it is no dictionary; 0
// without one.
int32_t PD3DSceneGraphGetConfigurationKind(const _t_PD3DSceneGraph& scene, CosValue configuration);
// The object stored under `name` among the scene's Assets (RichMedia) or Resources (3D stream).
CosValue PD3DSceneGraphFindAsset(const _t_PD3DSceneGraph& scene, std::u16string_view name);

}  // namespace zolf::threed
