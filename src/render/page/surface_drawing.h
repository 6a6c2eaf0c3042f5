// Drawing onto a host's surface: the function-table entry beside those of zolf/draw.h.
#pragma once

#include "zolf/draw.h"

namespace zolf {

// The cabinet, which may be null, adds its smoothing to that of the preferences.
void PDPageDrawContentsToWindowWithCab(PDPage page, void* window, PDSurface* surface,
                                       KSBool ignored, const KSDoubleMatrix* matrix, KSCab params,
                                       const KSDoubleRect* update, KSCancelProc cancel,
                                       void* cancel_data);

}  // namespace zolf
