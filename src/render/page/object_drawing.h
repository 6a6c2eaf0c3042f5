// Drawing a content stream that is not a page's: a form, an appearance, a glyph procedure.
#pragma once

#include "render/page/content_drawing.h"

namespace zolf {

// The port carries the matrix; the object's own /Matrix is not applied, and the update rectangle is
// ignored. An error in the content raises kErrPageHasErrors.
void PDDrawCosObjCore(CosDict content, vexel::Port& port, const DrawRequest& request);
// In one pass, with marked content. `resources` serve if the content has none.
void PDDrawCosObjGxWithOC(CosObj content, CosObj resources, VexelPort port, const KSFloatRect* area,
                          const KSFloatRect* media, KSBool ignored, PDPageDrawFlags flags,
                          PDOCContext layers);

}  // namespace zolf
