/*
 * Offers the calls by which a caller draws into a port of its own. The two PDPageDrawContentsGx
 * forms run the page's contents alone through DrawContentsOnce, without annotations, custom
 * handlers or a group for the page. The placed forms check permission and go through
 * PDPageDrawCore, which may compose the page in a group. Printing checks its own permissions,
 * draws straight into the port and then turns the first logged error into a raised one.
 */
#include "render/page/port_drawing.h"

#include "document/document.h"
#include "document/security/access.h"
#include "render/interpreter/drawing.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "render/page/port_tools.h"

using namespace zolf;

namespace zolf {
namespace {

bool IsGiven(PDPage page) {
  // The assertion may return, so the callers still test the result and leave without drawing.
  if (!page) KSAssertFailed(__FILE__, __LINE__, "pageP != NULL");
  return page != nullptr;
}

void DrawContentsOnce(PDPage page, VexelPort port, PDPageDrawFlags flags, PDOCContext layers,
                      bool with_marked_content) {
  // Checked ahead of the port, so that a bad page is noticed even when there is no port to draw
  // into.
  Checked(page);
  if (!port) return;
  const Ref<vexel::Port> target = HoldPort(port);
  const DrawRequest request{.options = DrawOptions::FromFlags(flags), .layers = layers};
  ContentParams params = MakePageParams(page, request);
  params.report_error = nullptr;
  params.markers.marked_content = with_marked_content;
  SetRasterDrawingOptions(*target, request.options);
  // Declared after `target`, so the flush runs while the port is still held, also when drawing
  // raises.
  const ScopeExit flush([&] { FlushIfRaster(*target); });
  DrawContent(params, *target);
}

}  // namespace

// Runs without Guard, so errors reach the caller. Null layers are passed on as they are, unlike in
// PDPageDrawContentsGx.
void PDPageDrawContentsGxWithOC(PDPage page, VexelPort port, KSBool, PDPageDrawFlags flags,
                                const void*, const void*, const void*, PDOCContext layers) {
  if (IsGiven(page)) DrawContentsOnce(page, port, flags, layers, true);
}

}  // namespace zolf

void PDPageDrawContentsGx(PDPage page, VexelPort port, KSBool, PDPageDrawFlags flags, const void*,
                          const void*, const void*, PDOCContext layers) {
  Guard([&] {
    if (!IsGiven(page)) return;
    // The document's layers are looked up only when the caller gave none.
    DrawContentsOnce(page, port, flags, layers ? layers : PDDocGetOCContext(Checked(page).doc),
                     false);
  });
}

void PDPageDrawContentsPlaced(PDPage page, VexelPort port, KSBool ignored, const void* unused,
                              PDPageDrawFlags flags, const KSFixedRect* update, KSCancelProc cancel,
                              void* cancel_data) {
  // Differs from the longer form only in asking for the page group; the null layers become the
  // document's in Prepared.
  PDPageDrawContentsPlacedEx(page, port, ignored, unused, flags | kPDDrawEmitPageGroup, update,
                             cancel, cancel_data, nullptr);
}

void PDPageDrawContentsPlacedEx(PDPage page, VexelPort port, KSBool, const void*,
                                PDPageDrawFlags flags, const KSFixedRect* update,
                                KSCancelProc cancel, void* cancel_data, PDOCContext layers) {
  Guard([&] {
    // Permission comes first, so a refused call touches neither the port nor the page's contents.
    PDDocRequirePermission(Checked(page).doc, kPDPermObjDoc, kPDPermOpExport);
    PDPageDrawCore(page, *HoldPort(port),
                   {.options = DrawOptions::FromFlags(flags | kPDDrawNoRetainedTree),
                    .update = ToOptionalRect(update),
                    .cancel = {cancel, cancel_data},
                    .layers = layers});
  });
}

void PDPageDrawContentsForPrinting(PDPage page, VexelPort port, KSBool, const void*, KSCab params,
                                   const KSFixedRect* update, KSCancelProc cancel,
                                   void* cancel_data, PDOCContext layers,
                                   const CosObj* ext_gstate) {
  Guard([&] {
    const PDDoc doc = Checked(page).doc;
    // Emptied so that whatever the log holds at the end came from this print. This happens even
    // for a null port, which then counts as success.
    doc->errors.Clear();
    if (!port) return;
    // Either kind of printing will do; a refusal names the better one.
    if (!IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintHigh) &&
        !IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow)) {
      // Reached only when both are refused: with low-quality printing alone allowed, the second
      // test fails and the print goes on.
      PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
    }
    // A print draws with a copy of the caller's cabinet, which carries its flags, smoothing,
    // alpha and inline-image keys and no more: the user's colours, large images and map masks
    // are the thread's, not the caller's.
    DrawOptions options = DrawOptions::FromCab(params);
    options.flags |= kPDDrawForPrinting | kPDDrawNoRetainedTree;
    PDPageDrawToPort(page, *HoldPort(port),
                     {.options = options,
                      .update = ToOptionalRect(update),
                      .cancel = {cancel, cancel_data},
                      .layers = layers,
                      .ext_gstate = ext_gstate ? *ext_gstate : kCosNullObj});
    // Faults that were logged and passed over while drawing did not stop the page. The caller
    // hears of them here, after everything is drawn, by the code of the first one.
    if (!doc->errors.entries.empty()) Raise(doc->errors.entries.front().code);
  });
}
