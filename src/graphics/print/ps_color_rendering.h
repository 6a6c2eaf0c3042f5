// Colour rendering dictionaries: how a printer turns the job's CIE-based colours into the inks of
// the destination profile (PLRM 7.1.4), for printers that want them from the job.
#pragma once

#include <optional>

#include "graphics/model/color_space.h"
#include "runtime/containers.h"

namespace zolf::vexel {

// A ColorRenderingType 1 dictionary whose table, sampled in CIE L*a*b* under the D65 white of the
// job's CIE-based spaces, gives the colours of `destination`; nothing unless that space is a gray,
// RGB or CMYK space with a profile.
std::optional<String> ColorRenderingDictionary(const ColorSpace& destination);

}  // namespace zolf::vexel
