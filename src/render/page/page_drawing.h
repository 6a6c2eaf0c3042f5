// Drawing all that a page shows into a port: its contents, what custom handlers add, and its
// annotations.
#pragma once

#include "render/page/content_drawing.h"

namespace zolf {

// Whether, in a raster, the page is composed apart from what is under it (ISO 32000-1, 11.4.7).
bool PageNeedsOwnGroup(PDPage page, const DrawOptions& options);

// The port carries the matrix. Null layers are the document's.
void PDPageDrawCore(PDPage page, vexel::Port& port, DrawRequest request);
// The same, but straight into the port.
void PDPageDrawToPort(PDPage page, vexel::Port& port, DrawRequest request);

// Whether the last drawing of the page's contents was cancelled; true for a null page.
bool PDPageGetDrawCancelled(PDPage page);

bool PDPageGroupIsKnockout(CosDict page);
bool PDPageGroupIsIsolated(CosDict page);

}  // namespace zolf
