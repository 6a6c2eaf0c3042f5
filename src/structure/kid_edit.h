// Taking kids out of the structure tree.
#pragma once

#include "structure/kid.h"

namespace zolf {

// Removes what leads back from a former kid to `parent`: its /P, or its entry in the parent tree.
void DetachKid(CosDict parent, const Kid& kid);

// Removes and detaches a kid. Returns whether it was one.
bool RemoveKid(CosDict parent, CosValue kid);

}  // namespace zolf
