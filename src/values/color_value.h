// Comparing, converting and packing device colours, and their form as cabinets.
#pragma once

#include <cstdint>
#include <optional>

#include "zolf/cabinet.h"
#include "zolf/color_value.h"

namespace zolf {

// Colours this close count as the same when one is to replace the other.
inline constexpr KSFixed kColorTolerance = 256;

// Raises kErrBadParameter if the spaces differ.
bool PDColorValueNearlyEqual(const PDColorValue& a, const PDColorValue& b, KSFixed tolerance);
// An unknown space counts as middle gray. False, and no change, for an unknown target.
bool PDColorValueConvert(PDColorValue& color, PDColorSpace target);
// A byte for each component, the first in the highest; -1 for an unknown space.
int32_t PDColorValueToPacked(const PDColorValue& color);
PDColorValue PDColorValueFromPacked(int32_t packed, PDColorSpace space);

// A colour cabinet holds the atom G, RGB or CMYK under "0", and then the components as doubles.

// The caller owns the new cabinet, which is empty for an unknown space.
KSCab KSCabFromDeviceColor(const PDColorValue* color);
// False if the cabinet is null or no colour. Missing components are 0.
KSBool KSCabToDeviceColor(PDColorValue* color, KSCab cab);
int32_t KSCabGetPackedColor(KSCab cab, PDColorSpace space, int32_t fallback);
KSCab KSCabFromPackedColor(int32_t packed, PDColorSpace space);

}  // namespace zolf
