// One page onto its sheet: the crop box, turned by the page's rotation, fills the sheet, and the
// page's contents and the annotations the print mode asks for are drawn through the page drawing.
#include "render/page/page_drawing.h"
#include "graphics/print/print_port.h"
#include "print/flattener.h"
#include "print/page_geometry.h"
#include "print/page_loop.h"
#include "runtime/error.h"

namespace zolf::print {
namespace {

// What of the annotations a print mode prints; widgets and watermarks print in every mode.
PDPageDrawFlags AnnotFlags(const PDPrintSettings& s) {
  PDPageDrawFlags flags = 0;
  switch (s.printWhat) {
    case kPDPrintDocument:
      break;
    case kPDPrintDocumentAndStamps:
      flags |= kPDDrawStampAnnotsOnly;
      break;
    case kPDPrintFormFieldsOnly:
      flags |= kPDDrawFormFieldsOnly;
      break;
    default:  // the comments too, for any other mode
      flags |= kPDDrawAnnots;
      break;
  }
  if (s.annotFlags & 2) flags |= kPDDrawTrapAnnots;
  if (s.annotFlags & 4) flags |= kPDDrawPrinterMarkAnnots;
  return flags;
}

KSBool CancelTest(void* data) { return static_cast<Controller*>(data)->IsCancelled(); }

}  // namespace

void DrawPage(Controller& controller, PDPage page) {
  Require(controller.target_port, kErrInternal);
  vexel::PrintPort& port = *controller.target_port;
  const PDPrintParams& params = *controller.params;
  const PDPrintSettings& settings = *params.settings;
  if (params.pageDone) params.pageDone(PDPageGetNumber(page), controller.params);
  if (params.clientDraw) {
    params.clientDraw(params.clientData, PDPageGetNumber(page), page, controller.params);
    return;
  }
  const PageGeometry g = GeometryOf(page);
  port.GSave();
  port.ConcatCTM(g.page_to_sheet);
  if (settings.clipPage) {
    port.Rect(g.crop.x0, g.crop.y0, g.crop.x1 - g.crop.x0, g.crop.y1 - g.crop.y0);
    port.Clip();
    port.NewPath();
  }
  DrawRequest request;
  // An operator's error goes to the document's log, and the page goes on.
  request.options = DrawOptions::FromFlags(kPDDrawForPrinting | kPDDrawForPostScript |
                                           kPDDrawEmitUnicode | AnnotFlags(settings));
  request.cancel = {CancelTest, &controller};
  request.layers = controller.layers;
  // Transparency goes through the flattening port, which hands this port opaque graphics.
  const KSErrorCode error = Try([&] {
    if (PageNeedsFlattening(page)) return DrawPageFlattened(page, port, settings, request, g.crop);
    PDPageDrawToPort(page, port, request);
  });
  port.GRestore();
  RaiseIfError(error);
  if (PDPageGetDrawCancelled(page) && controller.IsCancelled()) controller.cancelled = true;
}

}  // namespace zolf::print
