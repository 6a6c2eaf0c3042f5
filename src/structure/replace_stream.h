// Keeping marked-content references right when a content stream is replaced (ISO
// 32000-1, 14.7.4.2).
#pragma once

#include "zolf/cos.h"

namespace zolf {

// Points every reference below `element` whose /Stm is `old_stream` at `new_stream`.
void PDSElementReplaceMCRStream(CosObj element, CosObj old_stream, CosObj new_stream);

}  // namespace zolf
