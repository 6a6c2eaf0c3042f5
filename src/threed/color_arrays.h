// The colour arrays of 3D dictionaries: [/DeviceRGB r g b], components kept as 16.16 numbers.
#pragma once

#include <array>
#include <optional>

#include "cos/objects/views.h"
#include "zolf/geometry.h"

namespace zolf::threed {

using PD3DRgb = std::array<KSFixed, 3>;

// Nothing for another colour space, a short array or a component that is no number.
std::optional<PD3DRgb> PD3DReadRgbColor(CosValue value);
CosArray PD3DRgbColorToCosObj(CosDoc doc, const PD3DRgb& color);

}  // namespace zolf::threed
