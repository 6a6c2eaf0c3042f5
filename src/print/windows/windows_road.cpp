// A printer of the platform: the printer is opened from the caller's names and device mode, its
// device context made, and the document printed either as PostScript through the passthrough
// escape or page by page onto the device.
#include "print/windows/windows_road.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "document/error_log.h"
#include "document/pages/detectors.h"
#include "document/security/access.h"
#include "graphics/flatten/flattening_port.h"
#include "graphics/flatten/unroll_segments.h"
#include "layers/visibility.h"
#include "print/color_management.h"
#include "print/entries.h"
#include "print/ext_print.h"
#include "print/flattener.h"
#include "print/page_geometry.h"
#include "print/print_geometry.h"
#include "print/records.h"
#include "print/separations/gathering.h"
#include "print/setup.h"
#include "print/tiles.h"
#include "print/windows/driver_quirks.h"
#include "print/windows/font_settings.h"
#include "print/windows/gdi_record.h"
#include "print/windows/gdi_session.h"
#include "print/windows/print_to_dc.h"
#include "print/windows/run_job.h"
#include "print/windows/spooler.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/encoding/unicode.h"
#include "values/text/text_ptr.h"
#include "zolf/layers.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"
#include "zolf/text.h"

namespace zolf::print {
namespace {

using vexel::DeviceCap;

constexpr size_t kNameUnits = 220;       // 221 with the terminator
constexpr size_t kDocNameUnits = 259;    // 260
constexpr size_t kModelUnits = 127;      // 128
constexpr int32_t kCancelledPages = -3;  // pages printed of a cancelled job
constexpr uint32_t kWideNamesFrom = 168;
constexpr uint32_t kCopiesFrom = 116;
constexpr uint32_t kDeviceContextFrom = 216;

// An 8-bit text in the host encoding; a text that converts to nothing is an error.
U16String FromHost(const char* bytes) {
  const TextPtr text(KSTextFromEncoded(bytes, kKSEncodingWestern));
  U16String out(Utf16Of(text.get()));
  Require(!out.empty() || !*bytes, kErrInternal);
  return out;
}

// The wide field under the size rule, else the 8-bit one, cut to `units`.
U16String NameOf(const ZolfPrintDocParams& p, const KSUTF16* wide, const char* narrow,
                 size_t units) {
  U16String name;
  if (p.size > kWideNamesFrom && wide) {
    name = wide;
  } else if (narrow) {
    name = FromHost(narrow);
  }
  if (name.size() > units) name.resize(units);
  return name;
}

// The public part of a caller's device mode, of `size` bytes, over a zeroed record of ours: an
// older, shorter mode is read only up to its size.
template <class Mode>
Mode PublicPart(const void* given) {
  Mode mode{};
  const uint16_t size = static_cast<const Mode*>(given)->size;
  std::memcpy(&mode, given, std::min<size_t>(size, sizeof mode));
  return mode;
}

// The caller's device mode, wide or 8-bit, as a wide one of our size with its private bytes.
Bytes WideMode(const ZolfPrintDocParams& p) {
  Bytes mode;
  const void* given = nullptr;
  uint16_t given_size = 0;
  ZolfDevModeW w{};
  if (p.size > kWideNamesFrom && p.devModeW) {
    given = p.devModeW;
    w = PublicPart<ZolfDevModeW>(given);
    given_size = w.size;
  } else if (p.devModeA) {
    given = p.devModeA;
    const ZolfDevModeA a = PublicPart<ZolfDevModeA>(given);
    given_size = a.size;
    const auto name = [](const char* from, KSUTF16* to) {
      char bounded[33] = {};
      std::memcpy(bounded, from, 32);
      const U16String text = FromHost(bounded);
      std::copy_n(text.data(), std::min<size_t>(text.size(), 31), to);
    };
    name(a.deviceName, w.deviceName);
    if (a.formName[0]) name(a.formName, w.formName);
    const size_t middle = offsetof(ZolfDevModeA, formName) - offsetof(ZolfDevModeA, specVersion);
    std::memcpy(&w.specVersion, &a.specVersion, middle);
    std::memcpy(&w.logPixels, &a.logPixels,
                sizeof(ZolfDevModeA) - offsetof(ZolfDevModeA, logPixels));
  } else {
    return mode;
  }
  // The driver's private bytes follow the caller's public part, and follow ours here.
  w.size = sizeof(ZolfDevModeW);
  mode.ResizeForOverwrite(sizeof w + w.driverExtra);
  std::memcpy(mode.data(), &w, sizeof w);
  std::memcpy(mode.data() + sizeof w, static_cast<const uint8_t*>(given) + given_size,
              w.driverExtra);
  return mode;
}

// What one call to a printer holds.
struct WinPrinterState {
  PDDoc doc = nullptr;
  U16String device, driver, port, doc_name, output;
  U16String model;
  U16String printer;  // the printer that the device mode names, else the device
  Bytes mode;         // ZolfDevModeW and its private bytes
  std::unique_ptr<PrinterDC> dc;
  int32_t first = 0, last = -1;
  bool passthrough = false;
  int32_t pages_printed = 0;
  bool cancelled = false;
  FlattenerParams flattening{};  // of a GDI job
  ZolfPrintCancelProc cancel_proc = nullptr;
  void* cancel_data = nullptr;

  ZolfDevModeW& devmode() { return *reinterpret_cast<ZolfDevModeW*>(mode.data()); }
  int32_t Caps(DeviceCap cap) const { return dc->device->GetDeviceCaps(int32_t(cap)); }
};

Bytes DefaultMode(const U16String& device) {
  Bytes mode;
  PrinterHandle printer = nullptr;
  if (!OpenPrinterW(device.c_str(), &printer)) return mode;
  const int32_t size = DocumentPropertiesW(printer, nullptr, nullptr, 0);
  if (size >= int32_t(sizeof(ZolfDevModeW))) {
    mode.resize(size_t(size));
    if (DocumentPropertiesW(printer, reinterpret_cast<ZolfDevModeW*>(mode.data()), nullptr,
                            kDMOutBuffer) != 1) {
      mode = {};
    }
  }
  ClosePrinter(printer);
  return mode;
}

// The printer description (PPD) file of a PostScript printer, from its driver's data file: a path
// with a folder stands as it is, a bare name is the driver folder's file of that name. Nothing
// when the printer or its data file is unknown.
std::optional<String> PpdFileOf(const U16String& device) {
  PrinterHandle printer = nullptr;
  if (!OpenPrinterW(device.c_str(), &printer)) return std::nullopt;
  std::optional<String> path;
  if (const auto driver = GetPrinterDriverW(printer, 2); driver && !driver->data_file.empty()) {
    const String file = Utf16ToUtf8(driver->data_file);
    if (file.starts_with('/')) {
      path = file;
    } else if (std::optional<String> folder = GetPrinterDriverDirectoryA(printer)) {
      // Only the file's name and extension: the folder is the driver's.
      const size_t slash = file.rfind('/');
      if (!folder->ends_with('/')) *folder += '/';
      path = *folder + file.substr(slash == String::npos ? 0 : slash + 1);
    }
  }
  ClosePrinter(printer);
  return path;
}

// Fills the state; false when there is nothing to print, which is no error.
bool CreatePrinterDC(PDDoc doc, const ZolfPrintDocParams& p, WinPrinterState& s) {
  s.doc = doc;
  s.driver = NameOf(p, p.driverNameW, p.driverName, kNameUnits);
  s.device = NameOf(p, p.deviceNameW, p.deviceName, kNameUnits);
  s.port = NameOf(p, p.portNameW, p.portName, kNameUnits);
  s.doc_name = NameOf(p, p.docNameW, p.docName, kDocNameUnits);
  if (s.doc_name.empty()) s.doc_name = JobName(doc);
  s.output = NameOf(p, p.outputFileW, p.outputFile, kDocNameUnits);

  s.mode = WideMode(p);
  if (s.mode.empty()) s.mode = DefaultMode(s.device);
  if (s.mode.empty()) return false;

  // The driver model: what the spooler says of the printer the device mode names.
  const U16String named(s.devmode().deviceName,
                        std::find(s.devmode().deviceName, s.devmode().deviceName + 32, u'\0'));
  s.printer = named.empty() ? s.device : named;
  const U16String& printer_name = s.printer;
  PrinterHandle printer = nullptr;
  if (OpenPrinterW(printer_name.c_str(), &printer)) {
    if (const auto driver = GetPrinterDriverW(printer, 1)) s.model = driver->name;
    ClosePrinter(printer);
  }
  if (s.model.empty()) s.model = named;
  if (s.model.size() > kModelUnits) s.model.resize(kModelUnits);

  const uint16_t duplex_mode = p.settings ? p.settings->duplex : 0;
  if (DeviceCapabilitiesW(printer_name.c_str(), s.port.c_str(), kDCDuplex) > 0) {
    s.devmode().duplex = duplex_mode == 1 ? 3 : duplex_mode == 2 ? 2 : 1;
  } else {
    s.devmode().duplex = 1;
  }
  s.dc = CreateDCW(printer_name.c_str(), &s.devmode());
  if (!s.dc) return false;

  const int32_t count = PDDocGetNumPages(doc);
  if (p.firstPage < 0 || p.lastPage < 0) {
    s.first = 0;
    s.last = count - 1;
  } else {
    s.first = p.firstPage < count ? p.firstPage : 0;
    s.last = std::min(p.lastPage, count - 1);
  }
  const int32_t asked = static_cast<int32_t>(vexel::DeviceEscape::kPostScriptPassthrough);
  s.passthrough = s.dc->device->Escape(int32_t(vexel::DeviceEscape::kQueryEscSupport),
                                       {reinterpret_cast<const uint8_t*>(&asked), 4}) > 0;
  if (!s.passthrough && s.last < s.first) return false;
  if (!IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintHigh) &&
      !IsPermitted(doc, kPDPermObjDoc, kPDPermOpPrintLow)) {
    Raise(kErrNotPermitted);
  }
  return true;
}

// The caller's settings, or the defaults, with the params' choices over them.
PDPrintSettings Translate(const ZolfPrintDocParams& p, WinPrinterState& state) {
  PDPrintSettings s;
  SetDefaults(s);
  if (p.settings) {
    std::memcpy(&s, p.settings, std::min<uint64_t>(p.settings->size, sizeof s));
    s.size = sizeof s;
  }
  s.shrinkToFit = p.fit;
  if (p.annots == 0) {
    s.printWhat = kPDPrintDocument;
    s.annotFlags = 0;
  } else {
    s.annotFlags = 1;
  }
  s.psLevel = p.psLevel < 1 ? 2 : p.psLevel;
  s.binaryOutput = p.binaryOutput;
  s.halftone = s.halftone2 = p.halftone;
  s.reverse = p.reverse;
  s.asianFontMode = static_cast<uint16_t>(p.asianFont);
  s.blending = p.blending;
  if (s.rotateAndCenter) s.center = s.autoRotate = 1;
  s.phaserDocuPrint = IsPhaserOrDocuPrint({state.model, &state.devmode()});
  return s;
}

PDPrintSettings TranslateForGdi(const ZolfPrintDocParams& p, WinPrinterState& state) {
  PDPrintSettings s = Translate(p, state);
  TranslateGdiFlattening(s, p.settings ? p.settings->flattenerParams : nullptr, p.quality,
                         state.flattening);
  return s;
}

uint32_t CopyCount(const ZolfPrintDocParams& p) {
  return p.size > kCopiesFrom && p.copyCount > 0 ? p.copyCount : 1;
}

// Whether the printer makes a GDI job's copies: one copy it always makes; more it makes when it
// collates and its device mode, which holds at least as many, asks it to. Otherwise the library
// prints them, collated, and the device mode asks for one.
bool PrinterMakesCopies(ZolfDevModeW& mode, uint32_t copies, bool driver_collates) {
  if (copies > uint32_t(mode.copies)) {
    Require(copies <= INT16_MAX, kErrNumberOutOfRange);
    mode.copies = static_cast<int16_t>(copies);
    mode.collate = 0;
  }
  if (copies < 2) return true;
  if (driver_collates && mode.collate == 1) return true;
  mode.copies = 1;
  return false;
}

// The passthrough escape as a stream: at most 65535 bytes a call.
int32_t PassThrough(char* data, int32_t count, void* device) {
  auto& d = *static_cast<vexel::MemoryDevice*>(device);
  Bytes chunk;
  for (int32_t done = 0; done < count;) {
    const uint16_t n = static_cast<uint16_t>(std::min(count - done, int32_t{UINT16_MAX}));
    chunk.ResizeForOverwrite(size_t{n} + 2);
    std::memcpy(chunk.data(), &n, 2);
    std::memcpy(chunk.data() + 2, data + done, n);
    if (d.Escape(int32_t(vexel::DeviceEscape::kPostScriptPassthrough), chunk) != n) return -1;
    done += n;
  }
  return count;
}

void StartJob(WinPrinterState& s) {
  if (StartDocW(*s.dc, {s.doc_name, s.output}) <= 0) Raise(kErrFileOpenFailed);
}

void EndJob(WinPrinterState& s) {
  if (s.dc->device->EndDoc() <= 0) Raise(kErrFileWrite);
}

// The pages of the settings' ranges, in print order.
Vector<int32_t> PagesToPrint(const PDPrintSettings& settings, const WinPrinterState& s,
                             int32_t count) {
  Vector<int32_t> pages;
  const auto add_range = [&](PDPrintPageRange r) {
    r.firstPage = std::max(r.firstPage, 0);
    r.lastPage = std::min(r.lastPage, count - 1);
    for (int32_t i = r.firstPage; i <= r.lastPage; ++i) {
      const int32_t nth = i - r.firstPage;
      if (r.kind == kPDPrintEvenIndices && nth % 2 != 0) continue;
      if (r.kind == kPDPrintOddIndices && nth % 2 != 1) continue;
      pages.push_back(i);
    }
  };
  if (settings.ranges && settings.numRanges > 0) {
    for (int32_t i = 0; i < settings.numRanges; ++i) add_range(settings.ranges[i]);
  } else {
    add_range({s.first, s.last, kPDPrintAllPages});
  }
  if (settings.reverse) std::reverse(pages.begin(), pages.end());
  return pages;
}

// The passthrough job's cancel test: the caller's answer, kept.
KSBool PassthroughCancel(PDDoc doc, void* data, void*) {
  auto& s = *static_cast<WinPrinterState*>(data);
  if (!s.cancelled && s.cancel_proc) s.cancelled = s.cancel_proc(doc, s.cancel_data, nullptr);
  return s.cancelled;
}

// The PostScript job: the PostScript road, its bytes through the escape. Its failure goes to the
// document's log, which ZolfPrintDoc reports.
void PassthroughJob(const ZolfPrintDocParams& p, WinPrinterState& s) {
  PDPrintSettings settings = Translate(p, s);
  if (settings.outputMode != kPDOutputPostScript) return;  // EPS: no page to print
  settings.trappingMode = 1;  // a printer of the platform is not asked to trap
  PDPrintPageRange range{s.first, s.last, kPDPrintAllPages};
  if (!settings.ranges || settings.numRanges <= 0) {
    settings.ranges = &range;
    settings.numRanges = 1;
  }
  const uint16_t mode = settings.saveVM             ? kPDFontDownloadPerPage
                        : settings.optimizeForSpeed ? kPDFontDownloadNone
                                                    : kPDFontDownloadOnce;
  settings.embeddedFontMode = settings.type1FontMode = mode;
  settings.trueTypeFontMode = settings.cidFontMode = mode;

  const size_t printed = PagesToPrint(settings, s, PDDocGetNumPages(s.doc)).size();
  // A print extension may print the job in the library's place; then nothing reaches the printer.
  Require(!s.device.empty(), kErrInternal);
  PDPrintProcInfo info{s.mode.data(), s.dc.get(), s.device.c_str()};
  if (RunExtPrintHandlers(s.doc, &info, &settings)) {
    s.pages_printed = static_cast<int32_t>(printed);
    return;
  }
  // A shorter, older record is read only up to its size.
  ZolfPrintDocParams job{};
  std::memcpy(&job, &p, std::min<size_t>(p.size, sizeof job));
  job.size = sizeof job;
  job.emitToPostScript = 1;
  job.settings = &settings;
  // The printer's own description says how to invoke the features the caller chose.
  TextPtr ppd;
  if (const std::optional<String> path = PpdFileOf(s.device)) {
    ppd = TextFromUtf8(*path);
    job.ppdFile = ppd.get();
  }
  // A PostScript printer makes its copies from the job's own request.
  job.copyCount = CopyCount(p);
  s.cancel_proc = p.cancelProc;
  s.cancel_data = p.cancelData;
  job.cancelProc = PassthroughCancel;
  job.cancelData = &s;
  StartJob(s);
  KSStm stream = KSProcStmWrOpen(PassThrough, nullptr, s.dc->device.get());
  Require(stream, kErrNoMemory);
  // A printer that separates, or the host for it, gets the plates of the inks of the pages to
  // print.
  GatheredPlates plates;
  const bool separate = settings.separations != 0;
  const KSErrorCode error = Try([&] {
    if (separate) GatherPlates(s.doc, s.first, s.last, settings, plates);
    job.outputStream = stream;
    ZolfPrintDocPS(s.doc, job, separate ? &plates.spec : nullptr, true);
  });
  const int32_t closed = KSStmClose(stream);
  const KSErrorCode ended = Try([&] { EndJob(s); });
  const KSErrorCode failure = error ? error : closed ? kErrFileWrite : ended;
  if (failure) {
    PDDocErrLogAdd(s.doc, failure, "the PostScript passthrough job failed");
    return;
  }
  if (s.cancelled) {
    s.dc->device->set_last_error(vexel::DeviceLastError::kPrintCancelled);
    return;
  }
  s.pages_printed = static_cast<int32_t>(printed);
}

// The part of the page that prints, in its default user space: the settings' page rectangle when
// they give one, else the crop box.
vexel::Rect PrintedPart(PDPage page, const PDPrintSettings& settings) {
  KSFixedRect crop;
  PDPageGetCropBox(page, &crop);
  const KSFixedRect& part = settings.pageRect ? *settings.pageRect : crop;
  return vexel::Rect::Between({KSFixedToFloat(part.left), KSFixedToFloat(part.bottom)},
                              {KSFixedToFloat(part.right), KSFixedToFloat(part.top)});
}

// The page's printed part as it is shown (turned with the page) at the settings' scale, centred
// on the paper; turned again when its shape differs from the paper's, and shrunk to the printable
// area when asked.
// `turned`, when given, tells whether the page was turned a quarter to the paper's way.
vexel::Matrix Placement(PDPage page, const PDPrintSettings& settings, const WinPrinterState& s,
                        bool* turned = nullptr) {
  KSFixedMatrix flipped;
  PDPageGetFlippedMatrix(page, &flipped);
  const vexel::Rect part = PrintedPart(page, settings);
  double w = part.width(), h = part.height();
  const double dpi_x = s.Caps(DeviceCap::kLogPixelsX), dpi_y = s.Caps(DeviceCap::kLogPixelsY);
  const double paper_w = s.Caps(DeviceCap::kPhysicalWidth) * 72 / dpi_x;
  const double paper_h = s.Caps(DeviceCap::kPhysicalHeight) * 72 / dpi_y;
  vexel::Matrix m = ToMatrix(flipped);
  if (settings.pageRect) {
    // The flipped matrix shows the crop box from its top left corner; the part's own corner
    // comes there instead.
    const vexel::Rect shown = ToMatrix(flipped).MapRect(part);
    KSFixedRect crop;
    PDPageGetCropBox(page, &crop);
    const vexel::Rect whole = ToMatrix(flipped).MapRect(
        vexel::Rect::Between({KSFixedToFloat(crop.left), KSFixedToFloat(crop.bottom)},
                             {KSFixedToFloat(crop.right), KSFixedToFloat(crop.top)}));
    m = m * vexel::Matrix::Translation(whole.x0 - shown.x0, whole.y0 - shown.y0);
  }
  if (PDPageGetRotate(page) % 180 != 0) std::swap(w, h);
  const bool auto_rotate = (settings.autoRotate || settings.rotateAndCenter) && !settings.keepMedia;
  if (auto_rotate && w != h && (w > h) != (paper_w > paper_h)) {
    // A quarter turn: the page's right edge comes to the top.
    m = m * vexel::Matrix{0, -1, 1, 0, 0, w};
    std::swap(w, h);
    if (turned) *turned = true;
  }
  double scale = settings.scale > 0 ? settings.scale / 100.0 : 1.0;
  double centre_x = paper_w / 2, centre_y = paper_h / 2;
  if (settings.shrinkToFit) {
    const double printable_w = s.Caps(DeviceCap::kHorzRes) * 72 / dpi_x;
    const double printable_h = s.Caps(DeviceCap::kVertRes) * 72 / dpi_y;
    scale = std::min({scale, printable_w / w, printable_h / h});
    centre_x = s.Caps(DeviceCap::kPhysicalOffsetX) * 72 / dpi_x + printable_w / 2;
    centre_y = s.Caps(DeviceCap::kPhysicalOffsetY) * 72 / dpi_y + printable_h / 2;
  }
  // The corner lands on a whole pixel, so that the page prints as crisply as it draws.
  const double left = std::floor((centre_x - w * scale / 2) * dpi_x / 72);
  const double top = std::floor((centre_y - h * scale / 2) * dpi_y / 72);
  return m * vexel::Matrix{scale * dpi_x / 72, 0, 0, scale * dpi_y / 72, left, top};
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

struct PageReleaser {
  void operator()(PDPage page) const { PDPageRelease(page); }
};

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
  DrawOnPagePort(page, *MakeDevicePagePort(*bitmap), m * vexel::Matrix{fx, 0, 0, fy, 0, 0}, layers,
                 flags, part);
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

// The page dictionary that every sheet starts from.
Ref<vexel::ValueDict> DefaultPageParams() {
  Ref<vexel::ValueDict> params = vexel::NewPrintDict();
  vexel::PrintPutDict(*params, "Color", vexel::NewPrintDict());
  return params;
}

// What the GDI job's handler answers the session's events with.
struct GdiJobClient {
  const PDPrintSettings& settings;
  WinPrinterState& s;
  Vector<int32_t> pages;  // of one copy, in print order
  PDOCContext layers = nullptr;
  bool as_bitmap = false;
  int32_t bitmap_dpi = kLowQualityDpi;
  bool gray = false;                              // the printer's colour family is gray
  std::unique_ptr<_t_PDPage, PageReleaser> page;  // of the sheet being printed
  WinPrintInterface iface;
  GdiSession* session = nullptr;
  Ref<vexel::ValueDict> page_params = DefaultPageParams();  // of the sheet being set up
  bool overprint = false;                                   // the sheet simulates overprinting

  Vector<TileSheet> tiles;          // of one copy, when the job tiles its pages
  const TileSheet* tile = nullptr;  // of the sheet being printed, when it is a tile
  bool last_of_page = true;         // the sheet is the page's last

  // The page of the event's sheet; its tile, when the job tiles.
  int32_t PageOf(const vexel::ValueDict& event) {
    const int32_t n = NumberToInt32(*vexel::PrintGetNumber(event, "pageNumber"));
    if (tiles.empty()) {
      const auto count = static_cast<int32_t>(pages.size());
      Require(n >= 0 && count > 0, kErrInternal);
      return pages[size_t(n % count)];
    }
    Require(n >= 0, kErrInternal);
    const size_t at = size_t(n) % tiles.size();
    const TileSheet& sheet = tiles[at];
    tile = sheet.tiled ? &sheet : nullptr;
    last_of_page = at + 1 == tiles.size() || tiles[at + 1].list_sheet != sheet.list_sheet;
    return pages[size_t(sheet.list_sheet)];
  }

  // A tile's part of the paper to the paper's pixels: its sheet's space stands on the printable
  // area, y up.
  vexel::Matrix TileToPaper() const {
    const double dpi_x = s.Caps(DeviceCap::kLogPixelsX), dpi_y = s.Caps(DeviceCap::kLogPixelsY);
    return {dpi_x / 72,
            0,
            0,
            -dpi_y / 72,
            double(s.Caps(DeviceCap::kPhysicalOffsetX)),
            s.Caps(DeviceCap::kPhysicalOffsetY) + tile->height * dpi_y / 72};
  }

  // The sheet's page parameters: a record made anew when a client changes the device mode for
  // the sheet, handed to the session with the page dictionary.
  void SetPageParams(bool per_page) {
    const GdiPrintRecord* record = iface.PageRecord(per_page);
    session->SetPrintPageParams(*page_params, record);
  }
};

// The sheet's set-up on "BeginPage": its label and rectangle, its colours, and a flattening port
// when transparency or simulated overprint needs one; then its page parameters, for which clients
// may give the sheet a device mode of its own.
void SetUpGdiSheet(GdiJobClient& job, int32_t index) {
  WinPrinterState& s = job.s;
  vexel::ValueDict& params = *job.page_params;
  vexel::ValueDict& color = *vexel::PrintGetDict(params, "Color");
  job.page.reset(PDDocAcquirePage(s.doc, index));
  PDPage page = job.page.get();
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
        Placement(page, job.settings, s, &turned).MapRect(PrintedPart(page, job.settings));
  }
  // The sheet's orientation: the page's own rotation, and the quarter turn that the placement
  // gave it to the paper's way. A page that keeps its media is not turned: it takes the paper
  // turned to its own way instead.
  int32_t rotation = ((PDPageGetRotate(page) + (turned ? 270 : 0)) % 360 + 360) % 360;
  if (job.tile) {
    rotation = 0;
  } else if (job.settings.keepMedia) {
    rotation = PDPageGetRotate(page);
    const vexel::DeviceDescription& paper = job.session->job_paper();
    Ref<vexel::ValueDict> medium = vexel::NewPrintDict();
    vexel::PrintPutNumber(*medium, "Width", paper.physical_width * 72.0 / paper.dpi_x);
    vexel::PrintPutNumber(*medium, "Height", paper.physical_height * 72.0 / paper.dpi_y);
    vexel::PrintPutString(*medium, "Selector", "");
    Ref<vexel::ValueArray> media = vexel::NewPrintArray();
    media->items.emplace_back(Ref<const vexel::ValueDict>(std::move(medium)));
    const vexel::Rect box = PrintedPart(page, job.settings);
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
        GdiFlatteningSettings(&job.settings, std::min(s.Caps(DeviceCap::kLogPixelsX),
                                                      s.Caps(DeviceCap::kLogPixelsY))),
        flat_space, job.iface.sheet_rect);
    const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
    pipeline->AppendSegment(vexel::CreateType3FontUnrollSegment());
    port->InstallPipeline(pipeline);
    Ref<vexel::ValueDict> flattening = vexel::NewPrintDict();
    PutCounted(*flattening, "FlatteningPort", port.get());
    vexel::PrintPutDict(params, "Flattener", std::move(flattening));
  }
  job.SetPageParams(true);
}

// Draws the sheet's page onto the port of the device's page; through the sheet's flattening port
// when it has one, whose opaque result the port then takes.
void DrawGdiSheet(GdiJobClient& job, vexel::RasterPort& port) {
  WinPrinterState& s = job.s;
  PDPage page = job.page.get();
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
    request.layers = job.layers;
    request.update = part;
    // The overprints show as the plates would print them.
    if (job.overprint) request.options.flags |= kPDDrawOverprintPreview;
    PDPageDrawToPort(page, *flattener, request);
    flattener->ShowPage(port);
    port.Flush();
  } else {
    DrawOnPagePort(page, port, placement, job.layers, flags, part);
  }
  if (job.gray) MakeSheetGray(*s.dc->device);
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
    if (!job.page || PDPageGetNumber(job.page.get()) != index) {
      job.page.reset(PDDocAcquirePage(s.doc, index));
    }
    auto* port = static_cast<vexel::Port*>(vexel::PrintGetPointer(event, "targetPort"));
    Require(port, kErrInternal);
    auto& raster = static_cast<vexel::RasterPort&>(*port);
    // A job that does not blend prints no overprint: a paint knocks out every ink beneath it.
    if (job.settings.blending == 0) raster.options().overprint = false;
    DrawGdiSheet(job, raster);
  } else if (id == "EndPage") {
    job.page.reset();
    job.page_params = DefaultPageParams();
    job.SetPageParams(false);
    if (job.last_of_page) ++s.pages_printed;
    job.tile = nullptr;
  } else if (id == "Error") {
    HandleGdiError(event, s.cancelled);
  }
}

// The job's device mode with its private bytes: the device context's public part over the
// caller's, at a scale of 100%.
Bytes JobMode(const WinPrinterState& s) {
  Bytes mode = s.mode;
  const uint16_t extra = reinterpret_cast<const ZolfDevModeW*>(mode.data())->driverExtra;
  std::memcpy(mode.data(), &s.dc->mode, sizeof(ZolfDevModeW));
  auto& devmode = *reinterpret_cast<ZolfDevModeW*>(mode.data());
  devmode.driverExtra = extra;
  // The library scales the page itself.
  devmode.scale = 100;
  return mode;
}

// The sheets of a job that tiles its pages: the printer's paper, in points, is the layout's,
// whose tile marks, overlap and scale choose the tiles. None for a job that does not tile or
// has no layout.
Vector<TileSheet> PlanGdiTiles(const PDPrintSettings& settings, const WinPrinterState& s,
                               const GdiPrintRecord& record, const Vector<int32_t>& pages) {
  if (settings.tilingMode == 0 || !settings.pageLayout || pages.empty()) return {};
  PDPrintPageLayout& layout = *settings.pageLayout;
  const vexel::DeviceDescription d = PaperOf(s.dc->device->description(), record);
  const auto points = [](int32_t pixels, int32_t dpi) {
    return static_cast<int32_t>(int64_t{pixels} * 72 / std::max(dpi, 1));
  };
  layout.paperWidth = points(d.physical_width, d.dpi_x);
  layout.paperHeight = points(d.physical_height, d.dpi_y);
  layout.printableWidth = points(d.printable_width, d.dpi_x);
  layout.printableHeight = points(d.printable_height, d.dpi_y);
  layout.printableXOffset = static_cast<uint32_t>(points(d.offset_x, d.dpi_x));
  layout.printableYOffset = static_cast<uint32_t>(points(d.offset_y, d.dpi_y));
  Ref<vexel::ValueDict> job = vexel::NewPrintDict();
  vexel::PrintEnsureDict(vexel::PrintEnsureDict(*job, "Coords"), "Tiling");
  const double scale = layout.tileScale * 100;
  Require(std::isfinite(scale) && std::abs(scale) <= std::numeric_limits<float>::max(),
          kErrNumberOutOfRange);
  SetTiling(*job, "Auto", settings.tilingMode == 2, layout.tileMarkFlags, layout.tileOverlap, false,
            static_cast<float>(scale), 0, 0);
  return PlanTiles(s.doc, settings, *job, static_cast<int32_t>(pages.size()),
                   [&](int32_t k) { return pages[size_t(k)]; });
}

// Prints the document of a GDI job as its print interface describes it: the session's events
// answered until it ends printing, the library's copies collated. A failure is logged in the
// document's log before it is raised.
void PrintGdiDocument(const ZolfPrintDocParams& p, WinPrinterState& s, GdiJobClient& job,
                      const WinJob& described) {
  const PDPrintSettings& settings = job.settings;
  const vexel::ValueDict& params = described.iface->job();
  vexel::MemoryDevice& device = *s.dc->device;
  // Pages print as a bitmap at most as fine as the job asks; a coarser device draws them itself.
  job.bitmap_dpi = NumberToInt32(*vexel::PrintGetNumber(params, "PrintAsBitmapMaxDPI"));
  job.as_bitmap = described.iface->PrintAsBitmap() &&
                  std::min(device.description().dpi_x, device.description().dpi_y) > job.bitmap_dpi;
  const vexel::ValueDict& media = *vexel::PrintGetDict(params, "MediaControl");
  const int32_t own_copies = vexel::PrintGetSwitch(media, "PreferDeviceCollation")
                                 ? 1
                                 : NumberToInt32(*vexel::PrintGetNumber(media, "CopyCount"));
  const int32_t pages = NumberToInt32(
      *vexel::PrintGetNumber(*vexel::PrintGetDict(params, "LogicalPages"), "PageCount"));
  const int32_t lowest = job.pages.empty() ? 0 : *std::ranges::min_element(job.pages);
  const int32_t highest = job.pages.empty() ? 0 : *std::ranges::max_element(job.pages);
  Broadcast(kPDDocWillPrintDocInMode, s.doc, settings.printWhat);
  Broadcast(kPDDocWillPrintDoc, s.doc, static_cast<void*>(nullptr), int32_t{0});
  Broadcast(kPDDocWillPrintPages, s.doc, lowest, highest, int32_t{0},
            KSBool{settings.binaryOutput != 0});
  StartJob(s);
  job.tiles = PlanGdiTiles(settings, s, job.iface.record(), job.pages);
  const int32_t sheets = job.tiles.empty() ? pages : static_cast<int32_t>(job.tiles.size());
  GdiSession session(device, sheets * std::max(own_copies, 1), &job.iface.record());
  job.session = &session;
  const KSErrorCode error = Try([&] {
    for (Ref<const vexel::ValueDict> event = session.NextPrintEvent();
         *vexel::PrintGetString(*event, "eventID") != "EndPrinting";
         event = session.NextPrintEvent()) {
      HandleGdiEvent(*event, job);
      if (!s.cancelled && p.cancelProc && p.cancelProc(s.doc, p.cancelData, nullptr)) {
        session.Cancel();
      }
    }
  });
  job.page.reset();
  Broadcast(kPDDocDidPrintPages, s.doc, lowest, highest, static_cast<int32_t>(error));
  if (error || s.cancelled) {
    device.AbortDoc();
    if (error) {
      PDDocErrLogAdd(s.doc, (error & 0xFFFF) | 0x40000000, "the GDI print job failed");
      Raise(error);
    }
    return;
  }
  EndJob(s);
}

// The GDI job: the printer's names and print record made first, then the document described to
// the job's print interface and printed.
void GdiJob(const ZolfPrintDocParams& p, WinPrinterState& s) {
  const PDPrintSettings settings = TranslateForGdi(p, s);
  const uint32_t copies = CopyCount(p);
  const bool collates = DeviceCapabilitiesW(s.printer.c_str(), s.port.c_str(), kDCCollate) > 0;
  Bytes mode = JobMode(s);
  auto& devmode = *reinterpret_cast<ZolfDevModeW*>(mode.data());
  const bool printer_copies = PrinterMakesCopies(devmode, copies, collates);
  const AutoFreeOCContext layers(PDOCContextMakeCopyWithAutoStateChanges(
      PDDocGetOCContext(s.doc), PDDocGetOCConfig(s.doc), atoms::Print));
  GdiJobClient job{settings, s, PagesToPrint(settings, s, PDDocGetNumPages(s.doc)), layers.get()};
  job.iface.CreateDEVNAMES(s.printer, s.driver, s.port);
  job.iface.CreatePrintRecord(&devmode);
  // The printer makes the copies and takes the colour that the record asks for.
  s.dc->mode.copies = job.iface.record().copies;
  s.dc->mode.collate = job.iface.record().collate ? 1 : 0;
  job.gray = PrinterColorFamily({s.model, &job.iface.record().devmode()},
                                s.Caps(DeviceCap::kPlanes), s.Caps(DeviceCap::kBitsPixel)) == 0;
  WinJob described;
  described.doc = s.doc;
  described.pages = job.pages;
  described.doc_name = s.doc_name;
  described.device_context = p.size > kDeviceContextFrom && p.deviceContext;
  described.copies = copies;
  described.printer_copies = printer_copies;
  // The library's own copies are collated.
  described.collate = !printer_copies || devmode.collate == 1;
  described.reverse = settings.reverse != 0;
  RunJob(described, [&](WinJob& w) { PrintGdiDocument(p, s, job, w); });
}

}  // namespace

void ZolfPrintDocWin(PDDoc doc, ZolfPrintDocParams& params) {
  Require(doc, kErrBadParameter);
  WinPrinterState state;
  if (!CreatePrinterDC(doc, params, state)) return;
  params.pagesPrinted = 0;
  PDPrintReadFontSettings();
  if (state.passthrough) {
    PassthroughJob(params, state);
  } else {
    GdiJob(params, state);
  }
  params.pagesPrinted =
      static_cast<uint32_t>(state.cancelled ? kCancelledPages : state.pages_printed);
}

}  // namespace zolf::print
