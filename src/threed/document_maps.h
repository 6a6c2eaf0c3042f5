// What a document keeps of its 3D annotations: one viewport for each, made on first need and
// kept until the annotation leaves its page or the document goes.
#pragma once

#include "threed/scene_records.h"
#include "zolf/document.h"

namespace zolf::threed {

// The viewport of a 3D or RichMedia annotation, bound to it when `create` makes it; empty for
// another annotation, or one whose document has no record.
SmartPointer<_t_PD3DViewPort> PD3DAnnotGetViewPort(PDDoc doc, CosDict annot, bool create);

// Whether the annotation has 3D data at all, found without making anything.
bool PD3DAnnotHasData(CosDict annot);

// A scene graph loaded from the annotation's 3D data, made when `create` is set; empty when the
// data cannot be read or is of the wrong kind. Scene graphs are never shared between viewports.
SmartPointer<_t_PD3DSceneGraph> PD3DDocGetSceneGraph(PDDoc doc, CosDict annot, bool create);

// The viewport's scene graph, made (when `create` is set) and kept when missing; empty for an
// annotation that is on no page.
SmartPointer<_t_PD3DSceneGraph> PD3DViewPortGetSceneGraph(_t_PD3DViewPort& viewport,
                                                          bool create = true);

// The document's viewports in the order of their annotations' handles.
Vector<SmartPointer<_t_PD3DViewPort>> PD3DDocViewPorts(PDDoc doc);

// Drops the document's hold on the annotation's viewport.
void PD3DDocRemoveViewPort(CosDict annot);

// The page that holds the annotation, which the caller releases: the one its P names, else the
// first whose annotations hold it; null when none does. `doc` defaults to the annotation's own.
PDPage PD3DAnnotAcquirePage(CosDict annot, PDDoc doc = nullptr);

// Records the annotation and what the viewport reads of it: 3DI, its page's rotation, 3DB.
bool PD3DViewPortBindAnnot(_t_PD3DViewPort& viewport, CosDict annot);

// A new 3D stream of the model bytes: U3D is Flate-compressed, PRC kept as it is; VA empty.
CosStream PD3DCreate3DStream(CosDoc doc, ByteSpan model, std::string_view subtype);

}  // namespace zolf::threed
