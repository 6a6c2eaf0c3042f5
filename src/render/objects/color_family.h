// The name that a file would give the family of a colour space (ISO 32000-1, 8.6.3).
#pragma once

#include <cstdint>

#include "graphics/model/color_space.h"
#include "runtime/atoms.h"

namespace zolf {

// A profile that only stands in for a device space does not count.
KSAtom FamilyName(const vexel::ColorSpace& space);

// The number of components that a family's name fixes; 0 for one whose name does not tell (an ICC
// space, DeviceN, a pattern).
int32_t ComponentsOfFamily(KSAtom family);

}  // namespace zolf
