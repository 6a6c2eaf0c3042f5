// Cutting the first page's content, so that drawing can begin before all of it has arrived.
#pragma once

#include "cos/objects/views.h"

namespace zolf {

// Replaces a long content by up to eight streams. One that is damaged in any way is left alone.
void SplitContents(CosDict page, bool may_use_lzw);

}  // namespace zolf
