// The layers that a job prints with when its host gives none.
#pragma once

#include "layers/visibility.h"

namespace zolf::print {

// A copy of the document's layer context with the automatic states of every event applied under
// the document's configuration, so that a layer that any event hides does not print. Null for a
// document without layers.
AutoFreeOCContext CopyPrintedLayers(PDDoc doc);
// The same from the states that the document opens with, whatever a viewer has made of them
// since.
AutoFreeOCContext InitialPrintedLayers(PDDoc doc);

}  // namespace zolf::print
