// The records of colour and ink actions: the older layout mapped to the current one, and the
// attribute words of colour spaces that actions match.
#pragma once

#include "graphics/model/color_space.h"
#include "zolf/color_convert.h"

namespace zolf::color_conversion {

// What the older layout lacks matches every text size and asks for no gray or primaries mapping.
CCActionRec ActionFromV1(const CCActionRecV1& old);

// The kCCCs bits of a space; an Indexed space has those of its base as well. Raises
// kErrBadColorSpace for a null space.
uint32_t ColorSpaceAttributes(const vexel::ColorSpace* space);

}  // namespace zolf::color_conversion
