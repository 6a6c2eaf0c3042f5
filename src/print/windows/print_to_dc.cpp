#include "print/windows/print_to_dc.h"

#include <algorithm>
#include <cstdio>

#include "document/color_preferences.h"
#include "document/pages/page.h"
#include "document/security/access.h"
#include "graphics/flatten/flattening_port.h"
#include "layers/visibility.h"
#include "print/printed_layers.h"
#include "print/windows/spooler.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "render/page/port_tools.h"
#include "runtime/error.h"
#include "zolf/layer_context.h"
#include "zolf/layers.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"

namespace zolf::print {
namespace {

// The paper's colours as the drawing of pages into memory takes them: calibrated RGB, and the
// working spaces for gray and CMYK.
Ref<const vexel::ColorSpace> PaperSpace(const vexel::MemoryDevice& device) {
  const vexel::ColorFamily family = device.page_raster().color_space->family();
  const ColorPreferences& prefs = ColorPrefs();
  const Ref<const kce::Profile>& profile = family == vexel::ColorFamily::kRgb
                                               ? prefs.calibration
                                               : prefs.choices.working_spaces[size_t(family)];
  return profile ? vexel::ColorSpace::Calibrated(profile) : nullptr;
}

// The flattening of a page with transparency that goes straight to a device: pixels at 150 and
// 300 per inch, gradients in steps of 2, meshes at 800 per inch in at most 36 steps.
Ref<const vexel::FlatSettings> DeviceFlattening() {
  static constexpr float kImageDpi = 150, kLineArtDpi = 300, kGradientSteps = 2, kMeshDpi = 800,
                         kMeshSteps = 36;
  return vexel::FlatSettings::New(0, kImageDpi, kLineArtDpi, kGradientSteps, kMeshDpi, kMeshSteps,
                                  0);
}

// The page flattened within its crop box on the device, and the opaque result drawn there.
void DrawFlattenedOnDevicePage(PDPage page, vexel::MemoryDevice& device,
                               const vexel::Matrix& matrix, PDOCContext layers) {
  KSFixedRect crop;
  PDPageGetCropBox(page, &crop);
  const vexel::Rect area =
      matrix.MapRect(vexel::Rect{KSFixedToFloat(crop.left), KSFixedToFloat(crop.bottom),
                                 KSFixedToFloat(crop.right), KSFixedToFloat(crop.top)}
                         .Normalized());
  const Ref<vexel::FlatteningPort> flat =
      vexel::FlatteningPort::New(DeviceFlattening(), PaperSpace(device), area);
  flat->SetMatrix(matrix);
  DrawRequest request;
  request.options = DrawOptions::FromFlags(kPDDrawForPrinting | kPDDrawAnnots,
                                           kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage);
  request.layers = layers;
  PDPageDrawToPort(page, *flat, request);
  const Ref<vexel::RasterPort> port = MakeDevicePagePort(device);
  flat->ShowPage(*port);
  port->Flush();
}

}  // namespace

vexel::MemoryDevice& DeviceOf(ZolfPrintDevice device) {
  vexel::MemoryDevice* const found = vexel::MemoryDevice::FromHandle(device);
  Require(found, kErrBadParameter);
  return *found;
}

Ref<vexel::RasterPort> MakeDevicePagePort(vexel::MemoryDevice& device) {
  return device.MakePagePort(
      MakeRasterOptions(kAntialiasText | kAntialiasLineArt | kAntialiasImages), PaperSpace(device));
}

void DrawOnDevicePage(PDPage page, vexel::MemoryDevice& device, const vexel::Matrix& matrix,
                      PDOCContext layers, PDPageDrawFlags flags) {
  DrawOnPagePort(page, *MakeDevicePagePort(device), matrix, layers, flags);
}

void DrawOnPagePort(PDPage page, vexel::RasterPort& port, const vexel::Matrix& matrix,
                    PDOCContext layers, PDPageDrawFlags flags, std::optional<vexel::Rect> part,
                    uint32_t font_request) {
  port.SetMatrix(matrix);
  DrawRequest request;
  request.update = part;
  request.options = DrawOptions::FromFlags(kPDDrawForPrinting | flags,
                                           kPDSmoothText | kPDSmoothLineArt | kPDSmoothImage);
  request.options.system_font_request = font_request;
  request.layers = layers;
  // An operator's error goes to the document's log, and the page goes on.
  PDPageDrawCore(page, port, request);
  port.Flush();
}

void PDPrintPageToDC(PDPage page, vexel::MemoryDevice& device) {
  const int32_t dpi_x = device.GetDeviceCaps(int32_t(vexel::DeviceCap::kLogPixelsX));
  const int32_t dpi_y = device.GetDeviceCaps(int32_t(vexel::DeviceCap::kLogPixelsY));
  const int32_t width = device.GetDeviceCaps(int32_t(vexel::DeviceCap::kPhysicalWidth));
  const int32_t height = device.GetDeviceCaps(int32_t(vexel::DeviceCap::kPhysicalHeight));
  Require(dpi_x > 0 && dpi_y > 0, kErrBadParameter);
  KSFixedRect media;
  PDPageGetMediaBox(page, &media);
  const double page_width = std::abs(KSFixedToFloat(media.right) - KSFixedToFloat(media.left));
  const double page_height = std::abs(KSFixedToFloat(media.top) - KSFixedToFloat(media.bottom));
  Require(page_width > 0 && page_height > 0, kErrBadParameter);
  // Whole inches of paper, as the device quotients divide.
  const double scale =
      std::min((width / dpi_x) / (page_width / 72), (height / dpi_y) / (page_height / 72));
  const double s = dpi_x * scale / 72;
  KSFixedMatrix flipped;
  PDPageGetFlippedMatrix(page, &flipped);
  vexel::Matrix m = ToMatrix(flipped);
  // A device context's origin is the corner of the printable area.
  const vexel::Matrix origin =
      vexel::Matrix::Translation(device.GetDeviceCaps(int32_t(vexel::DeviceCap::kPhysicalOffsetX)),
                                 device.GetDeviceCaps(int32_t(vexel::DeviceCap::kPhysicalOffsetY)));
  m = m * vexel::Matrix{s, 0, 0, s, 0, 0} * origin;

  Require(device.StartPage() > 0, kErrInternal);
  const AutoFreeOCContext layers = InitialPrintedLayers(PDPageGetDoc(page));
  const KSErrorCode error = Try([&] {
    if (PDPageHasTransparency(page, true)) {
      DrawFlattenedOnDevicePage(page, device, m, layers.get());
    } else {
      DrawOnDevicePage(page, device, m, layers.get(), kPDDrawAnnots);
    }
  });
  const int32_t ended = device.EndPage();
  RaiseIfError(error);
  Require(ended > 0, kErrInternal);
}

int32_t PDPrintPagesToDC(PDDoc doc, vexel::MemoryDevice& device, int32_t first, int32_t last,
                         void*) {
  // The result of StartDoc is not examined: a device that refuses the job refuses its pages. A
  // printer's device prints them.
  if (!device.in_document()) {
    if (PrinterDC* const printer = PrinterDCOf(device)) {
      StartDocW(*printer, {});
    } else {
      device.StartDoc({});
    }
  }
  for (int32_t index = first; index <= last; ++index) {
    const SmartPDPage page(doc, index);
    PDPrintPageToDC(page, device);
  }
  return device.EndDoc();
}

int32_t PDPrintPageRangeToDC(PDDoc doc, ZolfPrintDevice handle, const int32_t* const* range) {
  vexel::MemoryDevice& device = DeviceOf(handle);
  const int32_t count = PDDocGetNumPages(doc);
  int32_t first = 0, last = count - 1;
  if (range && *range) {
    first = (*range)[0];
    last = (*range)[1];
  }
  // A last page below 0 stands for the end, so it is settled before the two are compared.
  if (last < 0 || last > count - 1) last = count - 1;
  if (first > count - 1 || first > last) return count;
  first = std::max(first, 0);
  // A document that refuses printing at either quality refuses the whole range, with the
  // library's own code for a refused operation.
  if (!IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintHigh) &&
      !IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow)) {
    std::fprintf(stderr, "KSRaise %s line %d (err 0x%x)\n", __FILE_NAME__, __LINE__,
                 static_cast<unsigned>(kErrNotPermitted));
    Raise(kErrNotPermitted);
  }
  return PDPrintPagesToDC(doc, device, first, last, nullptr);
}

}  // namespace zolf::print
