// Reducing a stencil by picking samples, which keeps its edges hard.
#pragma once

#include "graphics/model/image.h"

namespace zolf {

// The same stencil, but ports find it reduced already, and so do not average its samples.
Ref<const vexel::Image> WithoutResampling(const Ref<const vexel::Image>& stencil);

}  // namespace zolf
