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

// Runs the page and its annotations only to tell `observer` of what they draw into its port, which
// keeps nothing, and so with no tree kept for the page. `cancel` is asked between annotations; null
// layers are the document's.
void PDPageDrawToPortWithFlags(PDPage page, PDPageDrawFlags flags, ContentObserver& observer,
                               vexel::Port& port, PDOCContext layers, Canceller cancel = {});
// The same, with every annotation in the page's order.
void PDPageDrawToPortWithFlagsInPageOrder(PDPage page, PDPageDrawFlags flags,
                                          ContentObserver& observer, vexel::Port& port,
                                          PDOCContext layers, Canceller cancel = {});

// Whether the last drawing of the page's contents was cancelled; true for a null page.
bool PDPageGetDrawCancelled(PDPage page);

bool PDPageGroupIsKnockout(CosDict page);
bool PDPageGroupIsIsolated(CosDict page);

}  // namespace zolf
