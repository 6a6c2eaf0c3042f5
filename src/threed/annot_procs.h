// What the "PD3D" table does for one annotation or instance that no other file of the module
// already offers: reloading, the run-time instance and views captured from it, instances of the
// table's own, the named resources of a scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "threed/runtime_interface.h"
#include "zolf/annot.h"
#include "zolf/file.h"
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
// A new 3D stream of the document from the file's bytes (Flate-encoded for U3D); the null object
// when the file does not open.
CosObj PD3DStreamCreateFromFile(CosDoc doc, KSPathName path, KSFileSys fs, KSAtom subtype);
// Adds or replaces an entry of the scene's named resources, the name tree Resources of its 3D
// stream (made when missing). False for a scene that is no 3D stream or an empty name.
uint16_t PD3DSceneAddNamedResource(struct _t_PD3DSceneGraph& scene, std::u16string_view name,
                                   CosValue value);
// The file becomes a script of the scene, Flate-encoded: OnInstantiate of its 3D stream, or, with
// a name, the named resource of that name. False for a RichMedia annotation, a file that does not
// open, or a scene that is no 3D stream.
uint16_t PD3DSceneAddScriptFile(struct _t_PD3DViewPort& viewport, KSPathName path, KSFileSys fs,
                                std::optional<std::u16string_view> name = std::nullopt);
void PD3DAnnotSetScriptFromFile(PDAnnot annot, KSPathName path, KSFileSys fs);

// The page's content, in its art box, becomes the annotation's normal appearance, which is to
// print and stay as it is (F 68).
void PD3DAnnotSetAppearanceFromPage(PDAnnot annot, PDPage page);

// The scene's asset or resource of that name, or the null object.
CosObj PD3DAnnotGetResource(PDAnnot annot, KSText name);

}  // namespace zolf::threed
