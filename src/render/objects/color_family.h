// The name that a file would give the family of a colour space (ISO 32000-1, 8.6.3).
#pragma once

#include "graphics/model/color_space.h"
#include "runtime/atoms.h"

namespace zolf {

// A profile that only stands in for a device space does not count.
KSAtom FamilyName(const vexel::ColorSpace& space);

}  // namespace zolf
