// Shadings that the graphics library holds, written as PDF objects.
#pragma once

#include "content/graphics/shadings.h"
#include "graphics/model/shading.h"

namespace zolf::gro {

// A new shading in `doc`, with its colour space, functions and mesh data; empty for a null one.
PDFShading PDFShadingFromVexel(PDFDoc doc, const Ref<const vexel::Shading>& shading);
// The null object for a null shading. Raises what the model throws.
CosObj CosShadingFromVexel(CosDoc doc, const vexel::Shading* shading);

}  // namespace zolf::gro
