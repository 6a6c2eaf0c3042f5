// Functions handed between PDF objects and the graphics library, both ways.
#pragma once

#include "content/graphics/functions.h"
#include "graphics/model/function.h"

namespace zolf::gro {

// The graphics library's function for a PDF function; null for a type that it cannot take or
// entries that do not fit together. Throws PDFError(kErrBadFunction) for more sample data than
// limits::kResourceDataBytes, or stitching functions nested too deeply.
Ref<const vexel::Function> MakeVexelFunction(const PDFFunction& function);

// A new PDF function in `doc`; empty for a null function.
PDFFunction PDFFunctionFromVexel(PDFDoc doc, const Ref<const vexel::Function>& function);
PDFFunctionList PDFFunctionListFromVexel(PDFDoc doc,
                                         std::span<const Ref<const vexel::Function>> functions);

// The Cos object of a new function in `doc`, or the null object. Raises what the model throws.
CosObj CosFunctionFromVexel(CosDoc doc, const vexel::Function* function);

}  // namespace zolf::gro
