// Running contents for their objects, beyond zolf/page_objects.h.
#pragma once

#include "zolf/draw.h"
#include "zolf/page_objects.h"

namespace zolf {

// The topmost image XObject whose box, widened by the tolerance, holds the point; or null. The
// outputs, which may be null, get that box and the image's matrix.
CosObj PDPageHitTestObject(PDPage page, const KSFixedPoint* point, KSFixed tolerance,
                           KSFixedRect* box, KSFixedMatrix* matrix);

// As PDPageEnumContents, drawing the page as `flags` ask under `layers` (null: as the document
// shows them). Raises what the drawing raises.
void PDPageEnumContentsWithFlags(PDPage page, PDPageDrawFlags flags, PDOCContext layers,
                                 const PDGraphicEnumMonitor* monitor, void* client_data);

}  // namespace zolf
