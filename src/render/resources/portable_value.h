// Copies of Cos objects that can travel with graphics.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/value.h"

namespace zolf {

// What is shared stays shared, and a reference back into a container that is being copied becomes
// null. A stream gives its dictionary. Raises kErrTooComplex for what is nested too deeply.
vexel::Value ToPortableValue(CosValue object);

}  // namespace zolf
