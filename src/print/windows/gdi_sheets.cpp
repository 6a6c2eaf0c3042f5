#include "print/windows/gdi_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "document/pages/detectors.h"
#include "graphics/flatten/flattening_port.h"
#include "graphics/flatten/unroll_segments.h"
#include "print/color_management.h"
#include "print/flattener.h"
#include "print/job_options.h"
#include "print/page_geometry.h"
#include "print/print_geometry.h"
#include "print/setup.h"
#include "print/tiles.h"
#include "print/windows/gdi_record.h"
#include "print/windows/gdi_session.h"
#include "print/windows/print_to_dc.h"
#include "print/windows/printer_state.h"
#include "print/windows/run_job.h"
#include "print/windows/windows_road.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/layers.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"

namespace zolf::print {
namespace {

using vexel::DeviceCap;

// The part of the page that prints, in its default user space: the settings' page rectangle when
// they give one, else the crop box.
vexel::Rect PrintedPart(PDPage page, const PDPrintSettings& settings) {
  KSFixedRect crop;
  PDPageGetCropBox(page, &crop);
  const KSFixedRect& part = settings.pageRect ? *settings.pageRect : crop;
  return vexel::Rect::Between({KSFixedToFloat(part.left), KSFixedToFloat(part.bottom)},
                              {KSFixedToFloat(part.right), KSFixedToFloat(part.top)});
}

// The part of the page placed on the paper: the printed part, or the media box of a page that
// keeps its media.
vexel::Rect PlacedPart(PDPage page, const PDPrintSettings& settings) {
  KSFixedRect media;
  const KSFixedRect* part = PrintedPartOf(page, settings, media);
  if (!part) return PrintedPart(page, settings);
  return vexel::Rect::Between({KSFixedToFloat(part->left), KSFixedToFloat(part->bottom)},
                              {KSFixedToFloat(part->right), KSFixedToFloat(part->top)});
}

// The page's printed part as it is shown (turned with the page) at the settings' scale, centred
// on the paper, or at the printable area's top left corner when it is not to be centred; turned
// again when its shape differs from the paper's, and shrunk or expanded to the printable area
// when asked.
// `turned`, when given, tells whether the page was turned a quarter to the paper's way.
vexel::Matrix Placement(PDPage page, const PDPrintSettings& settings, const WinPrinterState& s,
                        bool* turned = nullptr) {
  // The page turned onto a sheet of its size as the PostScript road places it, with the sheet's
  // space running down from its top.
  KSFixedRect media;
  const PageGeometry g = GeometryOf(page, std::nullopt, PrintedPartOf(page, settings, media));
  double w = g.width, h = g.height;
  const PrinterCapabilities& caps = s.caps;
  const double per_x = caps.pixels_per_point_x, per_y = caps.pixels_per_point_y;
  const double paper_w = caps.physical_width / per_x, paper_h = caps.physical_height / per_y;
  vexel::Matrix m = g.turn * PDPrintSetPageTransform({0, 0, w, h}, page, nullptr);
  const bool auto_rotate = (settings.autoRotate || settings.rotateAndCenter) && !settings.keepMedia;
  if (auto_rotate && w != h && (w > h) != (paper_w > paper_h)) {
    // A quarter turn: the page's right edge comes to the top.
    m = m * vexel::Matrix{0, -1, 1, 0, 0, w};
    std::swap(w, h);
    if (turned) *turned = true;
  }
  double scale = settings.scale > 0 ? settings.scale / 100.0 : 1.0;
  double centre_x = paper_w / 2, centre_y = paper_h / 2;
  if (settings.shrinkToFit || settings.expandToFit) {
    const double printable_w = caps.printable_width / per_x;
    const double printable_h = caps.printable_height / per_y;
    const double fit = std::min(printable_w / w, printable_h / h);
    if (settings.shrinkToFit) scale = std::min(scale, fit);
    if (settings.expandToFit) scale = std::max(scale, fit);
    centre_x = caps.offset_x / per_x + printable_w / 2;
    centre_y = caps.offset_y / per_y + printable_h / 2;
  }
  // The corner lands on a whole pixel, so that the page prints as crisply as it draws.
  double left = std::floor((centre_x - w * scale / 2) * per_x);
  double top = std::floor((centre_y - h * scale / 2) * per_y);
  if (!settings.center) {
    left = caps.offset_x;
    top = caps.offset_y;
  }
  return m * vexel::Matrix{scale * per_x, 0, 0, scale * per_y, left, top};
}

PDPageDrawFlags AnnotFlagsOf(const PDPrintSettings& s) {
  if (s.annotFlags == 0) return 0;
  switch (s.printWhat) {
    case kPDPrintDocument:
      return 0;
    case kPDPrintDocumentAndStamps:
      return kPDDrawStampAnnotsOnly;
    case kPDPrintFormFieldsOnly:
      return kPDDrawFormFieldsOnly;
    default:
      return kPDDrawAnnots;
  }
}

// Draws the page at `dpi` and enlarges it onto the device's open page.
void DrawAsBitmap(PDPage page, vexel::MemoryDevice& device, const vexel::Matrix& m,
                  PDOCContext layers, PDPageDrawFlags flags, std::optional<vexel::Rect> part,
                  int32_t dpi) {
  const vexel::DeviceDescription& d = device.description();
  const double fx = double(dpi) / d.dpi_x, fy = double(dpi) / d.dpi_y;
  const auto low = [](int32_t n, double f) { return std::max(1, int32_t(std::ceil(n * f))); };
  vexel::DeviceDescription coarse = d;
  coarse.dpi_x = coarse.dpi_y = dpi;
  coarse.physical_width = low(d.physical_width, fx);
  coarse.physical_height = low(d.physical_height, fy);
  coarse.offset_x = coarse.offset_y = 0;
  coarse.printable_width = coarse.physical_width;
  coarse.printable_height = coarse.physical_height;
  const Ref<vexel::MemoryDevice> bitmap = vexel::MemoryDevice::Make(coarse);
  Require(bitmap->StartDoc({}) > 0 && bitmap->StartPage() > 0, kErrNoMemory);
  // The driver gets a picture, and no text.
  DrawOnPagePort(page, *MakeDevicePagePort(*bitmap), m * vexel::Matrix{fx, 0, 0, fy, 0, 0}, layers,
                 flags, part, 0);
  Require(bitmap->EndPage() > 0 && bitmap->EndDoc() > 0, kErrNoMemory);
  const vexel::DevicePage& from = bitmap->kept_pages()[0];
  const vexel::Raster& to = device.page_raster();
  const size_t n = size_t(d.planes);
  // Only the printable area takes ink, as on the device itself.
  for (int32_t y = d.offset_y; y < d.offset_y + d.printable_height; ++y) {
    const int32_t sy = std::min(int32_t(y * fy), from.height - 1);
    uint8_t* row = to.pixels + y * to.row_bytes;
    for (int32_t x = d.offset_x; x < d.offset_x + d.printable_width; ++x) {
      const int32_t sx = std::min(int32_t(x * fx), from.width - 1);
      std::memcpy(row + x * n, &from.pixels[(size_t(sy) * from.width + sx) * n], n);
    }
  }
}

// A printer whose device mode asks for monochrome, or a fax driver on a device of one plane,
// prints gray whatever planes its device has: the drawn sheet's printable area becomes the gray of
// its colours (their luma; on CMYK, black ink alone).
void MakeSheetGray(vexel::MemoryDevice& device) {
  const vexel::DeviceDescription& d = device.description();
  const vexel::Raster& r = device.page_raster();
  const int32_t n = d.planes;
  if (n != 3 && n != 4) return;
  for (int32_t y = d.offset_y; y < d.offset_y + d.printable_height; ++y) {
    uint8_t* p = r.pixels + y * r.row_bytes + ptrdiff_t{d.offset_x} * n;
    for (int32_t x = 0; x < d.printable_width; ++x, p += n) {
      if (n == 3) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
      } else {
        const int32_t ink = (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) / 256 + p[3];
        p[0] = p[1] = p[2] = 0;
        p[3] = static_cast<uint8_t>(std::min(ink, 255));
      }
    }
  }
}

// Puts a counted object in the dictionary, which holds it while it holds the entry.
template <class T>
void PutCounted(vexel::ValueDict& dict, std::string_view key, T* object) {
  object->AddRef();
  vexel::PrintPutPointer(dict, key, const_cast<std::remove_const_t<T>*>(object),
                         [](void* held) { static_cast<T*>(held)->ReleaseRef(); });
}

// The sheet's set-up on "BeginPage": its label and rectangle, its colours, and a flattening port
// when transparency or simulated overprint needs one; then its page parameters, for which clients
// may give the sheet a device mode of its own.
void SetUpGdiSheet(GdiJobClient& job, int32_t index) {
  WinPrinterState& s = job.s;
  s.ReadCapabilities(true);
  vexel::ValueDict& params = *job.page_params;
  vexel::ValueDict& color = *vexel::PrintGetDict(params, "Color");
  job.page = SmartPDPage(s.doc, index);
  PDPage page = job.page;
  Broadcast(kPDDocWillPrintPage, s.doc, index, static_cast<void*>(nullptr));
  vexel::PrintPutString(params, "PageLabel", std::to_string(index + 1));
  const Ref<const vexel::ColorSpace> destination = s.dc->device->page_raster().color_space
                                                       ? s.dc->device->page_raster().color_space
                                                       : vexel::ColorSpace::DeviceRgb();
  PutCounted(color, "DestinationColorSpace", destination.get());
  // A watermark fixed to the paper, or a part of the page asked for, may stand beyond the page,
  // which is then not clipped.
  const bool part = job.settings.pageRect && !IsEmptyPart(job.settings.pageRect);
  if ((job.settings.printWhat != kPDPrintFormFieldsOnly && has_fixed_print_watermark_hook(page)) ||
      part) {
    SetClipPage(params, false);
  }
  // The page's rectangle on the sheet, in the paper's pixels; a tile's part of the paper.
  bool turned = false;
  if (job.tile) {
    job.iface.sheet_rect = job.TileToPaper().MapRect(job.tile->area);
  } else {
    job.iface.sheet_rect =
        Placement(page, job.settings, s, &turned).MapRect(PlacedPart(page, job.settings));
  }
  // The sheet's orientation: the page's own rotation, and the quarter turn that the placement
  // gave it to the paper's way. A page that keeps its media is not turned: it takes the paper
  // turned to its own way instead.
  int32_t rotation = ((PDPageGetRotate(page) + (turned ? 270 : 0)) % 360 + 360) % 360;
  if (job.tile) {
    rotation = 0;
  } else if (job.settings.keepMedia) {
    rotation = PDPageGetRotate(page);
    const vexel::DeviceDescription paper = job.record->paper();
    Ref<vexel::ValueDict> medium = vexel::NewPrintDict();
    vexel::PrintPutNumber(*medium, "Width", paper.physical_width * 72.0 / paper.dpi_x);
    vexel::PrintPutNumber(*medium, "Height", paper.physical_height * 72.0 / paper.dpi_y);
    vexel::PrintPutString(*medium, "Selector", "");
    Ref<vexel::ValueArray> media = vexel::NewPrintArray();
    media->items.emplace_back(Ref<const vexel::ValueDict>(std::move(medium)));
    const vexel::Rect box = PlacedPart(page, job.settings);
    const float corners[4] = {float(box.x0), float(box.y0), float(box.x1), float(box.y1)};
    bool landscape = false, exact = false;
    ChooseMedia(*media, params, landscape, static_cast<int16_t>(rotation), corners, exact, nullptr);
  }
  SetOrientation(params, rotation, 1);
  vexel::PrintPutDict(params, "PageRect", vexel::NewPrintRect(job.iface.sheet_rect));

  const bool overprint = job.settings.blending != 0 && PDPageHasOverprintAll(page);
  const bool transparency = PDPageHasTransparency(page, true);
  job.overprint = overprint;
  if (overprint || transparency) {
    // The page blends in the space of the job's custom output profile, when it has one; else in
    // its own group's space; overprints, which only inks show, in CMYK; else in the paper's.
    Ref<const vexel::ColorSpace> flat_space;
    if (job.settings.customProfile) {
      const PDPrintSettings& settings = job.settings;
      flat_space = MakeOutputSpace(
          std::string_view(settings.customProfileName,
                           strnlen(settings.customProfileName, sizeof settings.customProfileName)),
          {});
    }
    if (!flat_space) {
      const auto* stated =
          reinterpret_cast<const vexel::ColorSpace*>(PDPageGetBlendingColorSpace(page));
      flat_space = stated      ? Ref<const vexel::ColorSpace>(stated)
                   : overprint ? vexel::ColorSpace::DeviceCmyk()
                               : destination;
    }
    PutCounted(color, "WorkingColorSpace", flat_space.get());
    const Ref<vexel::FlatteningPort> port = vexel::FlatteningPort::New(
        GdiFlatteningSettings(&job.settings, std::min(s.caps.dpi_x, s.caps.dpi_y)), flat_space,
        job.iface.sheet_rect);
    const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
    pipeline->AppendSegment(vexel::CreateType3FontUnrollSegment());
    port->InstallPipeline(pipeline);
    Ref<vexel::ValueDict> flattening = vexel::NewPrintDict();
    PutCounted(*flattening, "FlatteningPort", port.get());
    vexel::PrintPutDict(params, "Flattener", std::move(flattening));
  }
  job.SetPageParams(true);
}

// A tile's marks, in its sheet's space, on the port of the device's page.
void DrawTileMarks(const GdiJobClient& job, vexel::RasterPort& port) {
  port.SetMatrix(job.TileToPaper());
  const Ref<const vexel::Paint> black = vexel::Paint::Gray(0);
  ForEachTileMark(*job.tile, [&](const vexel::Rect& mark) {
    vexel::Path path;
    path.AddRectangle(mark.x0, mark.y0, mark.width(), mark.height());
    vexel::Leaf leaf;
    leaf.shape = vexel::Shape::Fill(path);
    leaf.paint = black;
    port.Draw(leaf);
  });
  if (const std::optional<vexel::Leaf> info = TileInformation(*job.tile)) port.Draw(*info);
  port.Flush();
}

// Draws the sheet's page onto the port of the device's page; through the sheet's flattening port
// when it has one, whose opaque result the port then takes.
void DrawGdiSheet(GdiJobClient& job, vexel::RasterPort& port) {
  WinPrinterState& s = job.s;
  s.ReadCapabilities(true);  // the sheet's paper
  PDPage page = job.page;
  // An empty part of the page to print prints nothing of it.
  if (IsEmptyPart(job.settings.pageRect)) return;
  const vexel::Matrix placement =
      job.tile ? job.tile->page_to_sheet * job.TileToPaper() : Placement(page, job.settings, s);
  PDPageDrawFlags flags = AnnotFlagsOf(job.settings);
  // Only the part of the page asked for prints, and nothing beyond the page unless the sheet is
  // not clipped.
  std::optional<vexel::Rect> part;
  if (!vexel::PrintGetSwitch(*job.page_params, "ClipPage", true)) flags |= kPDDrawIgnorePageClip;
  if (job.settings.pageRect || !(flags & kPDDrawIgnorePageClip)) {
    part = PrintedPart(page, job.settings);
  }
  if (job.tile) {
    // A tile prints its part of the paper only.
    const std::optional<vexel::Matrix> back = job.tile->page_to_sheet.Inverse();
    Require(back.has_value(), kErrBadParameter);
    const vexel::Rect area = back->MapRect(job.tile->area);
    part = part ? part->Intersect(area) : area;
    if (part->IsNothing()) return;
  }
  if (job.as_bitmap) {
    DrawAsBitmap(page, *s.dc->device, placement, job.layers, flags, part, job.bitmap_dpi);
  } else if (const vexel::ValueDict* f = vexel::PrintGetDict(*job.page_params, "Flattener", true)) {
    auto* flattener =
        static_cast<vexel::FlatteningPort*>(vexel::PrintGetPointer(*f, "FlatteningPort"));
    Require(flattener, kErrInternal);
    flattener->SetMatrix(placement);
    DrawRequest request;
    request.options = DrawOptions::FromFlags(kPDDrawForPrinting | flags,
                                             kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage);
    request.options.system_font_request = kDeviceFontRequest;
    request.layers = job.layers;
    request.update = part;
    // The overprints show as the plates would print them.
    if (job.overprint) request.options.flags |= kPDDrawOverprintPreview;
    PDPageDrawToPort(page, *flattener, request);
    vexel::FlatProgress progress;
    if (vexel::PrintProgressClient* client = job.progress) {
      progress = [client](float percent) { return client->Progress(percent); };
    }
    flattener->ShowPage(port, progress);
    port.Flush();
  } else {
    DrawOnPagePort(page, port, placement, job.layers, flags, part);
  }
  if (job.tile) DrawTileMarks(job, port);
  if (job.gray) MakeSheetGray(*s.dc->device);
}

// The paper of a print record: in the paper's upright space, turned by the record's orientation.
// A layout that keeps its paper takes only the record's margins off it.
void TakeGdiPaper(PDPrintPageLayout& layout, const vexel::DeviceDescription& printer,
                  const GdiPrintRecord& record, bool keep_paper) {
  GdiPrintRecord upright = record;
  upright.landscape = false;
  const vexel::DeviceDescription d = PaperOf(printer, upright);
  TakePaperGeometry(layout, PaperRectOf(d), ImageableRectOf(d),
                    record.landscape ? "Landscape" : "Portrait", keep_paper);
}

// The GDI job's answer to one event of its session: the sheet set up on "BeginPage", drawn on
// "DrawPage" and its parameters put back on "EndPage"; an "Error" that reports a cancel cancels
// the job, any other fails it.
void HandleGdiEvent(const vexel::ValueDict& event, GdiJobClient& job) {
  const std::string_view id = *vexel::PrintGetString(event, "eventID");
  WinPrinterState& s = job.s;
  if (id == "BeginPage") {
    SetUpGdiSheet(job, job.PageOf(event));
  } else if (id == "DrawPage") {
    const int32_t index = job.PageOf(event);
    // The layout follows the paper of each sheet, which a client may have changed for it.
    if (PDPrintPageLayout* layout = job.settings.pageLayout) {
      TakeGdiPaper(*layout, job.printer,
                   job.sheet_record ? job.sheet_record->record() : job.record->record(),
                   job.settings.keepMedia != 0);
    }
    if (!job.page || PDPageGetNumber(job.page) != index) {
      job.page = SmartPDPage(s.doc, index);
    }
    auto* port = static_cast<vexel::Port*>(vexel::PrintGetPointer(event, "targetPort"));
    Require(port, kErrInternal);
    auto& raster = static_cast<vexel::RasterPort&>(*port);
    // A job that does not blend prints no overprint: a paint knocks out every ink beneath it.
    if (job.settings.blending == 0) raster.options().overprint = false;
    // The page's clients hear how its drawing ended; a cancelled job reports nothing of it.
    const KSErrorCode error = Try([&] { DrawGdiSheet(job, raster); });
    if (s.cancelled) PDDocErrLogClear(s.doc);
    Broadcast(kPDDocDidPrintPage, s.doc, index, static_cast<void*>(nullptr),
              static_cast<int32_t>(error));
    if (!s.cancelled) RaiseIfError(error);
  } else if (id == "EndPage") {
    job.page = SmartPDPage();
    job.page_params = DefaultPageParams();
    job.SetPageParams(false);
    if (job.last_of_page) ++s.pages_printed;
    job.tile = nullptr;
  } else if (id == "Error") {
    HandleGdiError(event, s.cancelled);
  }
}

// The sheets of a job that tiles its pages: the layout, which holds the printer's paper, and its
// tile marks, overlap and scale choose the tiles. None for a job that does not tile or
// has no layout.
Vector<TileSheet> PlanGdiTiles(const PDPrintSettings& settings, const WinPrinterState& s,
                               const Vector<int32_t>& pages) {
  if (settings.tilingMode == 0 || !settings.pageLayout || pages.empty()) return {};
  PDPrintPageLayout& layout = *settings.pageLayout;
  Ref<vexel::ValueDict> job = vexel::NewPrintDict();
  vexel::PrintEnsureDict(vexel::PrintEnsureDict(*job, "Coords"), "Tiling");
  // The tile information names the job as the document's path does.
  const U16String name = JobName(s.doc);
  vexel::PrintPutUnicode(vexel::PrintEnsureDict(*job, "DocInfo"), "Name", name);
  SetTiling(*job, "Auto", settings.tilingMode == 2, layout.tileMarkFlags, layout.tileOverlap, false,
            name, TileScalePercent(layout), 0, 0);
  return PlanTiles(s.doc, settings, *job, static_cast<int32_t>(pages.size()),
                   [&](int32_t k) { return pages[size_t(k)]; });
}

// The client data of the GDI job's parameters.
struct GdiCancel {
  const ZolfPrintDocParams& p;
  GdiJobClient& job;
};

// The GDI job's cancel test: once the caller asks for a cancel, the job's session stops and every
// later test answers so.
uint16_t GdiCancelTest(PDPrintParams* params) {
  const auto& cancel = *static_cast<const GdiCancel*>(params->clientData);
  WinPrinterState& s = cancel.job.s;
  if (!s.cancelled && cancel.p.cancelProc &&
      cancel.p.cancelProc(s.doc, cancel.p.cancelData, nullptr)) {
    s.cancelled = true;
    if (cancel.job.session) cancel.job.session->Cancel();
  }
  return s.cancelled ? 1 : 0;
}

}  // namespace

// The page dictionary that every sheet starts from.
Ref<vexel::ValueDict> DefaultPageParams() {
  Ref<vexel::ValueDict> params = vexel::NewPrintDict();
  vexel::PrintPutDict(*params, "Color", vexel::NewPrintDict());
  return params;
}

void PrintGdiDocument(const ZolfPrintDocParams& p, WinPrinterState& s, GdiJobClient& job,
                      const WinJob& described) {
  const PDPrintSettings& settings = job.settings;
  vexel::ValueDict& params = described.iface->job();
  vexel::MemoryDevice& device = *s.dc->device;
  // Pages print as a bitmap at most as fine as the job asks; a coarser device draws them itself.
  job.bitmap_dpi = NumberToInt32(*vexel::PrintGetNumber(params, "PrintAsBitmapMaxDPI"));
  job.as_bitmap = described.iface->PrintAsBitmap() &&
                  std::min(device.description().dpi_x, device.description().dpi_y) > job.bitmap_dpi;
  const int32_t lowest = job.pages.empty() ? 0 : *std::ranges::min_element(job.pages);
  const int32_t highest = job.pages.empty() ? 0 : *std::ranges::max_element(job.pages);
  Broadcast(kPDDocWillPrintDocInMode, s.doc, settings.printWhat);
  Broadcast(kPDDocWillPrintDoc, s.doc, static_cast<void*>(nullptr), int32_t{0});
  Broadcast(kPDDocWillPrintPages, s.doc, lowest, highest, int32_t{0},
            KSBool{settings.binaryOutput != 0});
  // The printer's paper, which the sheets print on unless a client changes it for one.
  job.printer = s.dc->device->description();
  if (settings.pageLayout) {
    TakeGdiPaper(*settings.pageLayout, job.printer, job.iface.record(), false);
  }
  job.tiles = PlanGdiTiles(settings, s, job.pages);
  // The session prints the job through the printer's record, a sheet for each tile when the job
  // tiles, and each copy that the device does not make.
  if (!job.tiles.empty()) {
    vexel::PrintPutNumber(*vexel::PrintGetDict(params, "LogicalPages"), "PageCount",
                          static_cast<double>(job.tiles.size()));
  }
  // A host's own device context names no printer to look up.
  const String description_file =
      s.device.empty() ? String() : PrinterDescriptionFileOf(s.device).value_or(String());
  job.record =
      MakeRef<GdiRecord>(s.dc->device, job.iface.record(), job.driver_collates, description_file);
  described.iface->print_record = job.record;
  // The job's progress while its sheets are flattened goes to its cancel test.
  GdiCancel cancel{p, job};
  PDPrintParams job_params{};
  job_params.size = sizeof job_params;
  job_params.doc = s.doc;
  job_params.settings = const_cast<PDPrintSettings*>(&settings);
  job_params.clientData = &cancel;
  job_params.cancel = GdiCancelTest;
  const InstalledProgress progress(params, MakeRef<PrintProgress>(job_params).get());
  job.progress = vexel::GetPrintProgress(params);
  const ScopeExit forget([&] { job.progress = nullptr; });
  described.iface->BeginPrint();
  vexel::PrintSession& session = described.iface->session();
  job.session = &session;
  const KSErrorCode error = Try([&] {
    // The printer's document starts with the session's first event.
    StartJob(s, params);
    for (Ref<const vexel::ValueDict> event = session.GetNextPrintEvent();
         *vexel::PrintGetString(*event, "eventID") != "EndPrinting";
         event = session.GetNextPrintEvent()) {
      HandleGdiEvent(*event, job);
      if (!s.cancelled && p.cancelProc && p.cancelProc(s.doc, p.cancelData, nullptr)) {
        session.Cancel();
      }
    }
  });
  job.page = SmartPDPage();
  Broadcast(kPDDocDidPrintPages, s.doc, lowest, highest, static_cast<int32_t>(error));
  if (error || s.cancelled) {
    // The spooler takes back the pages of an aborted document: none of them printed.
    device.AbortDoc();
    s.pages_printed = 0;
    if (error) {
      PDDocErrLogAdd(s.doc, GdiJobLoggedCode(error), "the GDI print job failed");
      Raise(error);
    }
    return;
  }
  EndJob(s);
}

}  // namespace zolf::print
