// The reader that asks an arriving file for its bytes in the order in which they will be needed.
#pragma once

#include "document/linearized_reader.h"

namespace zolf {

// Looks at the start of the document's file, and asks a slow file for what opening it takes. Null
// unless the file is linearized and has not been updated since.
Ref<LinearizedReader> MakeSmartGuy(PDDoc doc);

}  // namespace zolf
