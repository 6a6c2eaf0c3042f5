// A shading moved into another colour space of its family, keeping its numbers.
#pragma once

#include "graphics/model/shading.h"

namespace zolf::color_conversion {

// The same shading, functions, background, box and anti-aliasing in `space`; the shading itself
// when the family differs or the space does not fit its functions.
Ref<const vexel::Shading> ReplaceColorSpace(const Ref<const vexel::Shading>& shading,
                                            Ref<const vexel::ColorSpace> space);

}  // namespace zolf::color_conversion
