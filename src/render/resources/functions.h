// Functions (ISO 32000-1, 7.10), and the halftones that use them (10.5).
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/halftone.h"
#include "zolf/document.h"

namespace zolf {

// Also takes the names Identity and Default, and those of spot functions. Raises kErrBadFunction.
Ref<const vexel::Function> AcquireFunction(PDDoc doc, CosValue object);
// The same for one that must map 0 to 1 onto itself. Null for the identity's names.
Ref<const vexel::Function> AcquireTransferFunction(PDDoc doc, CosValue object);

// PDApplyFunction, which raises kErrBadParameter unless the counts are the function's.
void PDApplyFunctionWithCounts(CosObj function, const float* inputs, uint32_t input_count,
                               float* outputs, uint32_t output_count);

Ref<const vexel::Halftone> AcquireHalftone(PDDoc doc, CosValue object);

}  // namespace zolf
