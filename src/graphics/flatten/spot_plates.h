// Spot inks that keep plates of their own in what the flattener makes of pixels: such pixels are
// in a DeviceN space of the blending space's components followed by the spots, whose tint
// transform gives the blending space's colour, so that they draw as before and separate per ink.
#pragma once

#include <span>

#include "graphics/model/color_space.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// The DeviceN space of pixels blended in `blending` (gray, RGB or CMYK) with a plane for each of
// `spots` (Separation spaces). Its first components are inks: black for gray; cyan, magenta and
// yellow for RGB, each the complement of the light; CMYK's own. The tint transform lays each
// spot's full colour over the process colour as inks do, multiplying what each lets through.
Ref<const ColorSpace> SpotPlateSpace(const Ref<const ColorSpace>& blending,
                                     std::span<const Ref<const ColorSpace>> spots);

// Turns pixels of the blending space with spot planes after them (a raster's layout) into
// samples of SpotPlateSpace: gray and RGB components become their complements.
void ToPlateSamples(const ColorSpace& blending, int spot_count, std::span<uint8_t> pixels);

}  // namespace zolf::vexel
