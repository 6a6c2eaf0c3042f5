// The predefined spot functions of halftone screens (ISO 32000-1, 10.5.3).
#pragma once

#include "graphics/model/function.h"
#include "runtime/memory.h"
#include "zolf/base.h"

namespace zolf {

// Null for any other name, Default and Identity included.
Ref<const vexel::Function> FindSpotFunction(KSAtom name);
// The name of a function that FindSpotFunction gave, or the null atom.
KSAtom SpotFunctionName(const vexel::Function* function);

}  // namespace zolf
