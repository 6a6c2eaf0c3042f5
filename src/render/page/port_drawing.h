// Drawing into a caller's port: the function-table entry beside those of zolf/draw.h.
#pragma once

#include "zolf/draw.h"

namespace zolf {

// As PDPageDrawContentsGx, but with marked content, and null layers show everything.
void PDPageDrawContentsGxWithOC(PDPage page, VexelPort port, KSBool ignored, PDPageDrawFlags flags,
                                const void* unused1, const void* unused2, const void* unused3,
                                PDOCContext layers);

}  // namespace zolf
