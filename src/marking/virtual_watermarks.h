// Virtual watermarks: Watermark annotations kept in a scratch document beside an open document,
// drawn over the pages they apply to and put onto a page only while it prints, so that a save
// never writes them. Hosts reach them through "RaroRudu" 495 to 504.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/watermark.h"

namespace zolf {

// The limit of one document's store.
inline constexpr size_t kMaxVirtualWatermarks = 32767;

uint16_t PDDocAddVirtualWatermarkFromAnnot(PDDoc doc, CosObj annot, const WatermarkPageRange* range,
                                           KSBool show_on_screen, KSBool show_on_print,
                                           PDVirtualWatermarkProc proc, void* client_data);
uint16_t PDDocAddVirtualWatermarkFromPage(PDDoc doc, PDPage page, WatermarkParams* params,
                                          PDVirtualWatermarkProc proc, void* client_data);
// The client form: the page's document must allow copying (raises kErrNotPermitted).
uint16_t PDDocAddVirtualWatermarkFromPageAsking(PDDoc doc, PDPage page, WatermarkParams* params,
                                                PDVirtualWatermarkProc proc, void* client_data);
uint16_t PDDocAddVirtualWatermarkFromText(PDDoc doc, WatermarkTextParams* text,
                                          WatermarkParams* params, PDVirtualWatermarkProc proc,
                                          void* client_data);
uint16_t PDDocAddVirtualWatermarkFromTextHighlight(PDDoc doc, WatermarkTextParams* text,
                                                   WatermarkParams* params,
                                                   const WatermarkColorValue* highlight,
                                                   PDVirtualWatermarkProc proc, void* client_data);
KSBool PDDocRemoveVirtualWatermark(PDDoc doc, uint32_t id);
void PDDocRemoveAllVirtualWatermarks(PDDoc doc);
// True when the document has virtual watermarks and none is placed for printing.
KSBool PDDocHasUnplacedVirtualWatermarks(PDDoc doc);
// The null object for an id that the document does not have.
CosObj PDDocGetVirtualWatermarkAnnot(PDDoc doc, uint32_t id);
// The page's annotations, then the virtual watermarks that show on it on screen.
int32_t PDPageGetNumAnnotsWithVirtualWatermarks(PDPage page);
PDAnnot PDPageGetAnnotWithVirtualWatermarks(PDPage page, int32_t index);

// For drawing: the annotations of the virtual watermarks that apply to the page, in the store's
// order; and whether the document has any.
Vector<CosDict> VirtualWatermarksToDraw(PDPage page, bool printing);
bool HasVirtualWatermarks(PDDoc doc);

// The "Watermark" annotation handler (per thread) and the print notifications.
void RegisterWatermarkServices();
void UnregisterWatermarkServices();

}  // namespace zolf
