// Walking the graphics that a content draws: it is run into a display tree, and the tree is handed
// to a callback graphic by graphic.
#pragma once

#include "render/interpreter/content_params.h"
#include "render/page/graphic_filters.h"
#include "runtime/function_ref.h"
#include "zolf/layer_context.h"

namespace zolf {

// Answers false for a group to leave it with all that it holds.
using GraphicCallback = FunctionRef<bool(const GraphicCall& graphic)>;

// Runs the content to its end, leaving out what the parameters' optional-content context hides, and
// hands every graphic of its tree to the callback in drawing order. The problems of the content go
// where the parameters say; false when it ended in an error, after what it drew was walked.
bool PDContentEnumGraphics(ContentParams params, GraphicCallback callback);

// The same for a page dictionary or a stream of its document, with `resources` when it has none.
// A null context shows everything.
bool PDCosObjEnumGraphics(CosObj object, CosDict resources, PDOCContext layers,
                          GraphicCallback callback);

}  // namespace zolf
