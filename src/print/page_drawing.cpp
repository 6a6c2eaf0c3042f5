// One page onto its sheet: the crop box, turned by the page's rotation, fills the sheet, and the
// page's contents and the annotations the print mode asks for are drawn through the page drawing.
#include "render/page/page_drawing.h"

#include <algorithm>

#include "graphics/model/image.h"
#include "graphics/ports/raster_port.h"
#include "graphics/print/print_port.h"
#include "print/flattener.h"
#include "print/gray_to_black.h"
#include "print/page_geometry.h"
#include "print/page_loop.h"
#include "print/print_geometry.h"
#include "print/separations/separations.h"
#include "render/page/conversions.h"
#include "render/page/port_tools.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "zolf/atom.h"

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

// The tile's marks, each a filled rectangle.
void DrawTileMarks(vexel::PrintPort& port, const TileSheet& tile) {
  const Ref<const vexel::Paint> black = vexel::Paint::Gray(0);
  ForEachTileMark(tile, [&](const vexel::Rect& mark) {
    port.Rect(mark.x0, mark.y0, mark.width(), mark.height());
    port.Fill(black);
    port.NewPath();
  });
  if (const std::optional<vexel::Leaf> info = TileInformation(tile)) port.Draw(*info);
}

// The plate that the job prints in place of the page: the one its separation record emits, or
// in a whole job separated on the host the sheet's plate of the page. It fills the area where the
// page stands on the sheet.
void DrawHostPlate(Controller& controller, PDPage page, const PageGeometry& g) {
  const PDSeparationPlate* plate = nullptr;
  HostPlates* plates = controller.host_plates;
  if (!controller.emitted_plates.empty()) {
    const size_t count = controller.emitted_plates.size();
    plate = controller.emitted_plates[size_t(std::max(controller.sheet, 0)) % count];
    if (controller.plates_page != page || !controller.page_plates) {
      // The job's layers are those of its separation record, which the plates show.
      controller.page_plates =
          std::make_unique<HostPlates>(page, InksToProcess(controller.params->separation),
                                       controller.settings->rgbGrayToBlack != 0, controller.layers);
      controller.plates_page = page;
    }
    plates = controller.page_plates.get();
  } else {
    const PDSeparationSpec* spec = controller.params->separation;
    Require(plates && spec && (spec->plates || spec->plateCount == 0), kErrBadParameter);
    for (uint32_t i = 0; i < spec->plateCount && !plate; ++i) {
      if (spec->plates[i] && spec->plates[i]->EmitState == 0) plate = spec->plates[i];
    }
  }
  if (!plate) return;
  const char* ink = KSAtomGetString(plate->Colorant);
  vexel::PrintPort& port = *controller.target_port;
  port.GSave();
  const KSErrorCode error = Try([&] {
    port.ConcatCTM(controller.sheet_flip);
    plates->Paint(port, ink ? ink : "", (g.page_to_sheet * controller.placement).MapRect(g.crop));
  });
  port.GRestore();
  RaiseIfError(error);
}

// The page as one image of `dpi` pixels an inch over its part `crop`, drawn in its place: what
// a printer receives of a document that may print only at low quality. Outside the page's drawing
// the image is white.
void DrawPageAsBitmap(PDPage page, vexel::PrintPort& port, DrawRequest request,
                      const vexel::Rect& crop, int32_t dpi) {
  const double scale = std::max(dpi, 1) / 72.0;
  const auto pixels = [&](double points) {
    return static_cast<int32_t>(std::clamp(std::ceil(points * scale), 1.0, double(INT32_MAX)));
  };
  const int32_t width = pixels(crop.width()), height = pixels(crop.height());
  const int64_t bytes = int64_t{width} * height * 3;
  Require(bytes <= limits::kPlateBytes, kErrNumberOutOfRange);
  Bytes rgb(static_cast<size_t>(bytes), 255);
  vexel::Raster raster{.pixels = rgb.data(),
                       .row_bytes = ptrdiff_t{width} * 3,
                       .bounds = {0, 0, width, height},
                       .color_space = vexel::ColorSpace::DeviceRgb()};
  const Ref<vexel::RasterPort> bitmap = vexel::RasterPort::Make(
      std::move(raster), MakeRasterOptions(kAntialiasText | kAntialiasLineArt | kAntialiasImages));
  // The first row is the top of the part.
  bitmap->SetMatrix({scale, 0, 0, -scale, -crop.x0 * scale, crop.y1 * scale});
  request.options.flags &= ~uint32_t{kPDDrawForPostScript | kPDDrawEmitUnicode};
  PDPageDrawToPort(page, *bitmap, request);
  bitmap->Flush();
  vexel::ImageInfo info;
  info.width = width;
  info.height = height;
  info.color_space = vexel::ColorSpace::DeviceRgb();
  port.Draw(
      vexel::Leaf::ForImage(vexel::Image::FromBuffer(std::move(info), std::move(rgb)),
                            vexel::Matrix{crop.width(), 0, 0, crop.height(), crop.x0, crop.y0}));
}

// Draws the page on its sheet, once the settings' page rectangle is the part that it draws.
void DrawPagePart(Controller& controller, PDPage page, const PageGeometry& g,
                  const vexel::Matrix& page_to_port) {
  vexel::PrintPort& port = *controller.target_port;
  const PDPrintParams& params = *controller.params;
  const PDPrintSettings& settings = *params.settings;
  if (params.pageDone) params.pageDone(PDPageGetNumber(page), controller.params);
  if (params.clientDraw) {
    params.clientDraw(params.clientData, PDPageGetNumber(page), page, controller.params);
    return;
  }
  // A job that leaves out the pages' content prints their sheets blank.
  if (!settings.printPageContent) return;
  // An empty part of the page to print prints nothing of it.
  if (IsEmptyPart(settings.pageRect)) return;
  if (controller.host_plates || !controller.emitted_plates.empty()) {
    return DrawHostPlate(controller, page, g);
  }
  InstallGrayToBlack(port, settings.rgbGrayToBlack != 0);
  port.GSave();
  if (const TileSheet* tile = controller.tile) {
    const vexel::Rect& a = tile->area;
    port.Rect(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    port.Clip();
    port.NewPath();
  }
  port.ConcatCTM(page_to_port);
  // Only the part of the page asked for prints; a page placed by its media box is still cut at
  // its crop box.
  if (settings.clipPage || settings.pageRect) {
    const vexel::Rect cut = GeometryOf(page, std::nullopt, settings.pageRect).crop;
    port.Rect(cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0);
    port.Clip();
    port.NewPath();
  }
  DrawRequest request;
  // An operator's error goes to the document's log, and the page goes on.
  request.options = DrawOptions::FromFlags(kPDDrawForPrinting | kPDDrawForPostScript |
                                           kPDDrawEmitUnicode | AnnotFlags(settings));
  request.options.by_print_job = true;
  request.cancel = {CancelTest, &controller};
  request.layers = controller.layers;
  // Where the flattener places the page: on the paper for a watermark fixed to it, within the
  // part of the page asked for.
  FlattenPlacement flatten;
  GetFlattenPlacement(flatten, page, &controller, g.crop);
  PagePlacement placement{flatten.width, flatten.height, flatten.matrix, std::nullopt};
  if (flatten.given) placement.clip = flatten.rect;
  // Transparency goes through the flattening port, which hands this port opaque graphics.
  const KSErrorCode error = Try([&] {
    if (controller.bitmap_dpi > 0) {
      return DrawPageAsBitmap(page, port, request, g.crop, controller.bitmap_dpi);
    }
    // A watermark fixed to the paper is placed on it whether or not the page is flattened.
    request.placement = &placement;
    const bool overprint = PageNeedsOverprint(page, settings);
    if (overprint || PageNeedsFlattening(page, settings)) {
      return DrawPageFlattened(page, port, params, request, g.crop, overprint);
    }
    PDPageDrawToPort(page, port, request);
  });
  port.GRestore();
  if (controller.tile && !error) DrawTileMarks(port, *controller.tile);
  RaiseIfError(error);
  if (PDPageGetDrawCancelled(page) && controller.IsCancelled()) controller.cancelled = true;
}

}  // namespace

void DrawPage(Controller& controller, PDPage page) {
  Require(controller.target_port, kErrInternal);
  const PDPrintParams& params = *controller.params;
  PDPrintSettings& settings = *params.settings;
  // The client may have stopped the job since the last event, while the page was set up: the
  // page is then not drawn.
  if (controller.IsCancelled()) return;
  // The page on its sheet, placed by the part of it that the job prints.
  KSFixedRect media;
  const KSFixedRect* part =
      controller.moved_part ? &*controller.moved_part : PrintedPartOf(page, settings, media);
  const PageGeometry g = GeometryOf(page, controller.rotation, part);
  const vexel::Matrix page_to_port =
      controller.tile ? controller.tile->page_to_sheet
                      : g.page_to_sheet * controller.placement * controller.sheet_flip;
  // While the page is drawn, the settings' page rectangle is the part of the page that the sheet
  // draws: what the session asks to draw, within the crop box and the part the job prints.
  KSFixedRect* const job_part = settings.pageRect;
  KSFixedRect drawn;
  if (controller.drawing_rect) {
    const std::optional<vexel::Matrix> port_to_page = page_to_port.Inverse();
    vexel::Rect r =
        port_to_page ? port_to_page->MapRect(*controller.drawing_rect) : vexel::Rect::Nothing();
    r = r.Intersect(CropBox(page));
    // Not normalized: a part turned inside out is empty and draws nothing.
    if (job_part) {
      r = r.Intersect({KSFixedToFloat(job_part->left), KSFixedToFloat(job_part->bottom),
                       KSFixedToFloat(job_part->right), KSFixedToFloat(job_part->top)});
    }
    drawn = ToFixedRect(r);
    settings.pageRect = &drawn;
  }
  const KSErrorCode error = Try([&] { DrawPagePart(controller, page, g, page_to_port); });
  settings.pageRect = job_part;
  RaiseIfError(error);
}

}  // namespace zolf::print
