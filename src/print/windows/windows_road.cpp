// A printer of the platform: the printer is opened from the caller's names and device mode, its
// device context made, and the document printed either as PostScript through the passthrough
// escape or page by page onto the device.
#include "print/windows/windows_road.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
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
#include "print/page_list.h"
#include "print/print_geometry.h"
#include "print/printed_layers.h"
#include "print/records.h"
#include "print/separations/gathering.h"
#include "print/setup.h"
#include "print/tiles.h"
#include "print/windows/driver_quirks.h"
#include "print/windows/font_settings.h"
#include "print/windows/gdi_record.h"
#include "print/windows/gdi_session.h"
#include "print/windows/gdi_sheets.h"
#include "print/windows/print_to_dc.h"
#include "print/windows/printer_state.h"
#include "print/windows/run_job.h"
#include "print/windows/spooler.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"
#include "values/text/text_ptr.h"
#include "zolf/layers.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"
#include "zolf/text.h"

namespace zolf::print {

void StartJob(WinPrinterState& s, const vexel::ValueDict& job) {
  const U16String output = PrintToFilePath(job).value_or(U16String());
  if (StartDocW(*s.dc, {s.doc_name, output}) <= 0) Raise(kErrFileOpenFailed);
}

void EndJob(WinPrinterState& s) {
  if (s.dc->device->EndDoc() <= 0) Raise(kErrFileWrite);
}

namespace {

using vexel::DeviceCap;

constexpr size_t kNameUnits = 220;       // 221 with the terminator
constexpr size_t kDocNameUnits = 259;    // 260
constexpr size_t kModelUnits = 127;      // 128
constexpr size_t kModeNameUnits = 32;    // a device mode's device and form names
constexpr int32_t kCancelledPages = -3;  // pages printed of a cancelled passthrough job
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
    // A name may fill its field, with no terminator.
    const auto name = [](const char(&from)[kModeNameUnits], KSUTF16(&to)[kModeNameUnits]) {
      char bounded[kModeNameUnits + 1] = {};
      std::memcpy(bounded, from, kModeNameUnits);
      const U16String text = FromHost(bounded);
      std::copy_n(text.data(), std::min(text.size(), kModeNameUnits), to);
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

// A printer of the spooler while it is open: closed however the scope ends.
class OpenedPrinterHold {
 public:
  explicit OpenedPrinterHold(const U16String& name) { OpenPrinterW(name.c_str(), &printer_); }
  ~OpenedPrinterHold() {
    if (printer_) ClosePrinter(printer_);
  }
  OpenedPrinterHold(const OpenedPrinterHold&) = delete;
  OpenedPrinterHold& operator=(const OpenedPrinterHold&) = delete;
  // Null when there is no such printer.
  PrinterHandle get() const { return printer_; }

 private:
  PrinterHandle printer_ = nullptr;
};

Bytes DefaultMode(const U16String& device) {
  Bytes mode;
  const OpenedPrinterHold printer(device);
  if (!printer.get()) return mode;
  const int32_t size = DocumentPropertiesW(printer.get(), nullptr, nullptr, 0);
  if (size >= int32_t(sizeof(ZolfDevModeW))) {
    mode.resize(size_t(size));
    if (DocumentPropertiesW(printer.get(), reinterpret_cast<ZolfDevModeW*>(mode.data()), nullptr,
                            kDMOutBuffer) != 1) {
      mode = {};
    }
  }
  return mode;
}

}  // namespace

PrinterCapabilities PrinterCapabilities::Read(
    const std::function<int32_t(vexel::DeviceCap)>& query) {
  PrinterCapabilities c;
  c.bits_per_pixel = query(DeviceCap::kBitsPixel);
  c.planes = query(DeviceCap::kPlanes);
  c.colors = query(DeviceCap::kNumColors);
  c.dpi_x = query(DeviceCap::kLogPixelsX);
  c.dpi_y = query(DeviceCap::kLogPixelsY);
  const auto per_point = [&](int32_t dpi, DeviceCap scaling) {
    const int32_t factor = query(scaling);
    double pixels = dpi / 72.0;
    if (factor > 0) pixels = std::ldexp(pixels, -factor);
    return pixels;
  };
  c.pixels_per_point_x = per_point(c.dpi_x, DeviceCap::kScalingFactorX);
  c.pixels_per_point_y = per_point(c.dpi_y, DeviceCap::kScalingFactorY);
  c.ReadPhysicalPage(query);
  return c;
}

void PrinterCapabilities::ReadPhysicalPage(const std::function<int32_t(vexel::DeviceCap)>& query) {
  physical_width = query(DeviceCap::kPhysicalWidth);
  physical_height = query(DeviceCap::kPhysicalHeight);
  printable_width = query(DeviceCap::kHorzRes);
  printable_height = query(DeviceCap::kVertRes);
  offset_x = query(DeviceCap::kPhysicalOffsetX);
  offset_y = query(DeviceCap::kPhysicalOffsetY);
  const auto points = [](int32_t pixels, double per_point) {
    return per_point > 0 ? TruncateOrMin(pixels / per_point) : 0;
  };
  physical_points_width = points(physical_width, pixels_per_point_x);
  physical_points_height = points(physical_height, pixels_per_point_y);
}

void WinPrinterState::ReadCapabilities(bool physical_page_only) {
  const auto query = [this](DeviceCap cap) { return dc->device->GetDeviceCaps(int32_t(cap)); };
  if (physical_page_only) {
    caps.ReadPhysicalPage(query);
  } else {
    caps = PrinterCapabilities::Read(query);
  }
}

namespace {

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
  // A printer that gives no device mode prints nothing; the caller sees no page printed.
  if (s.mode.empty()) return false;

  // The driver model: what the spooler says of the printer the device mode names.
  const U16String named(
      s.devmode().deviceName,
      std::find(s.devmode().deviceName, s.devmode().deviceName + kModeNameUnits, u'\0'));
  s.printer = named.empty() ? s.device : named;
  const U16String& printer_name = s.printer;
  if (const OpenedPrinterHold printer(printer_name); printer.get()) {
    if (const auto driver = GetPrinterDriverW(printer.get(), 1)) s.model = driver->name;
  }
  if (s.model.empty()) s.model = named;
  if (s.model.size() > kModelUnits) s.model.resize(kModelUnits);

  // The device is the printer the caller names; a caller that names none prints on the one its
  // device mode names.
  const U16String& device = s.device.empty() ? printer_name : s.device;
  const uint16_t duplex_mode = p.settings ? p.settings->duplex : 0;
  if (DeviceCapabilitiesW(device.c_str(), s.port.c_str(), kDCDuplex) > 0) {
    s.devmode().duplex = duplex_mode == 1 ? 3 : duplex_mode == 2 ? 2 : 1;
  } else {
    s.devmode().duplex = 1;
  }
  // The caller's own wide device mode is the job's: it shows the duplex chosen, when its public
  // part reaches that far.
  if (p.size > kWideNamesFrom && p.devModeW) {
    auto& given = *static_cast<ZolfDevModeW*>(p.devModeW);
    if (given.size >= offsetof(ZolfDevModeW, duplex) + sizeof given.duplex) {
      given.duplex = s.devmode().duplex;
    }
  }
  // Nor does one that cannot be opened.
  s.dc = CreateDCW(device.c_str(), &s.devmode());
  if (!s.dc) return false;
  s.ReadCapabilities(false);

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

// The printer's page as the device context tells it, in points, at the settings' scale.
PDPrintPageLayout& JobLayout(WinPrinterState& state, float scale) {
  const PrinterCapabilities& c = state.caps;
  const auto points = [](int32_t pixels, int32_t dpi) {
    if (dpi <= 0) return int32_t{0};
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{pixels} * 72 / dpi, 0, INT32_MAX));
  };
  PDPrintPageLayout& layout = state.layout;
  layout = PDPrintPageLayout{};
  layout.paperWidth = c.physical_points_width;
  layout.paperHeight = c.physical_points_height;
  layout.printableWidth = points(c.printable_width, c.dpi_x);
  layout.printableHeight = points(c.printable_height, c.dpi_y);
  layout.printableXOffset = static_cast<uint32_t>(points(c.offset_x, c.dpi_x));
  layout.printableYOffset = static_cast<uint32_t>(points(c.offset_y, c.dpi_y));
  layout.pageScale = scale;
  return layout;
}

// The caller's settings, or the defaults, with the params' choices over them.
PDPrintSettings Translate(const ZolfPrintDocParams& p, WinPrinterState& state) {
  PDPrintSettings s;
  SetDefaults(s);
  if (p.settings) {
    std::memcpy(&s, p.settings, std::min<uint64_t>(p.settings->size, sizeof s));
    s.size = sizeof s;
  }
  // The caller's ranges run to the document's end, in the caller's own array.
  if (s.ranges && s.numRanges > 0) {
    ClampRangesToDocument({s.ranges, static_cast<size_t>(s.numRanges)},
                          PDDocGetNumPages(state.doc));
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
  if (s.asianFontMode == 1 && s.asianFontOverride) s.asianFontMode = 0;
  s.blending = p.blending;
  if (s.rotateAndCenter) s.center = s.autoRotate = 1;
  s.phaserDocuPrint = IsPhaserOrDocuPrint({state.model, &state.devmode()});
  if (!s.pageLayout) s.pageLayout = &JobLayout(state, s.scale);
  // Either job prints the layers that the document's printing shows, whatever context the
  // caller's settings carry.
  state.layers = CopyPrintedLayers(state.doc);
  s.ocContext = state.layers.get();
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

// A device mode that asks for fewer copies than the job asks for the job's, uncollated; a count
// beyond what the mode holds is out of range.
void TakeJobCopies(ZolfDevModeW& mode, uint32_t copies) {
  if (copies > uint32_t(mode.copies)) {
    Require(copies <= INT16_MAX, kErrNumberOutOfRange);
    mode.copies = static_cast<int16_t>(copies);
    mode.collate = 0;
  }
}

// Whether the printer makes a GDI job's copies: one copy it always makes; more it makes when it
// collates and its device mode, which holds at least as many, asks it to. Otherwise the library
// prints them, collated, and the device mode asks for one.
bool PrinterMakesCopies(ZolfDevModeW& mode, uint32_t copies, bool driver_collates) {
  TakeJobCopies(mode, copies);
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

// The pages of the settings' ranges, in print order, as the job's page list walks them; pages
// beyond the document are not printed.
Vector<int32_t> PagesToPrint(const PDPrintSettings& settings, const WinPrinterState& s,
                             int32_t count) {
  const PDPrintPageRange whole{s.first, s.last, kPDPrintAllPages};
  const std::span<const PDPrintPageRange> ranges =
      settings.ranges && settings.numRanges > 0
          ? std::span<const PDPrintPageRange>(settings.ranges, size_t(settings.numRanges))
          : std::span<const PDPrintPageRange>(&whole, 1);
  const PageList list = PageList::FromRanges(ranges, 1, settings.reverse != 0);
  Vector<int32_t> pages;
  if (!list.Valid()) return pages;
  for (int32_t i = 0; i < list.slot_count(); ++i) {
    if (const int32_t page = list.slot(i); page >= 0 && page < count) pages.push_back(page);
  }
  return pages;
}

// The passthrough job's cancel test: the caller's answer, kept.
KSBool PassthroughCancel(PDDoc doc, void* data, void*) {
  auto& s = *static_cast<WinPrinterState*>(data);
  if (!s.cancelled && s.cancel_proc) s.cancelled = s.cancel_proc(doc, s.cancel_data, nullptr);
  return s.cancelled;
}

// The PostScript runner of a passthrough job: its PostScript, made on the job's print interface,
// through the escape. A print extension may print the job in the library's place; then nothing
// reaches the printer. Raises what failed.
void PrintPostScript(const ZolfPrintDocParams& p, WinPrinterState& s, PDPrintSettings& settings,
                     WinJob& described) {
  Require(!s.device.empty(), kErrInternal);
  // The extension is handed the printer's device context as the device-context calls take it.
  PDPrintProcInfo info{s.mode.data(), HandleOf(*s.dc->device), s.device.c_str()};
  // An extension that prints the job prints its pages.
  if (RunExtPrintHandlers(s.doc, &info, &settings)) {
    described.pages_printed = static_cast<uint32_t>(described.pages.size());
    return;
  }
  settings.asianFontMode = described.asian_fonts_mode;
  // A shorter, older record is read only up to its size.
  ZolfPrintDocParams job{};
  std::memcpy(&job, &p, std::min<size_t>(p.size, sizeof job));
  job.size = sizeof job;
  job.emitToPostScript = 1;
  job.settings = &settings;
  // The printer's own description says how to invoke the features the caller chose.
  TextPtr ppd;
  if (const std::optional<String> path = PrinterDescriptionFileOf(s.device)) {
    ppd = TextFromUtf8(*path);
    job.ppdFile = ppd.get();
  }
  job.copyCount = described.copies;
  job.cancelProc = PassthroughCancel;
  job.cancelData = &s;
  StartJob(s, described.iface->job());
  KSStm stream = KSProcStmWrOpen(PassThrough, nullptr, s.dc->device.get());
  Require(stream, kErrNoMemory);
  // A printer that separates, or the host for it, gets the plates of the inks of the pages to
  // print.
  GatheredPlates plates;
  const bool separate = settings.separations != 0;
  const KSErrorCode error = Try([&] {
    if (separate) GatherPlates(s.doc, s.first, s.last, settings, plates);
    job.outputStream = stream;
    ZolfPrintDocPS(s.doc, job, separate ? &plates.spec : nullptr, true, described.iface.get());
  });
  described.pages_printed = described.iface->pages_printed;
  // The interface's session writes into the stream until it goes, also after a failed page.
  described.iface.reset();
  const int32_t closed = KSStmClose(stream);
  // A cancelled job is aborted: the spooler takes back what it wrote.
  if (s.cancelled) {
    s.dc->device->AbortDoc();
    RaiseIfError(error);
    return;
  }
  const KSErrorCode ended = Try([&] { EndJob(s); });
  RaiseIfError(error ? error : closed ? kErrFileWrite : ended);
}

// The PostScript job: its settings translated and the document printed by the job driver with
// the PostScript runner. Its failure goes to the document's log, which ZolfPrintDoc reports; a
// cancel and a job with nothing to print end normally.
void PassthroughJob(const ZolfPrintDocParams& p, WinPrinterState& s) {
  PDPrintSettings settings = Translate(p, s);
  // The job flattens at the printer's own resolutions, whatever the caller's parameters ask.
  TranslateFlattening(settings, p.settings ? p.settings->flattenerParams : nullptr, p.quality, {},
                      s.flattening);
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

  const Vector<int32_t> pages = PagesToPrint(settings, s, PDDocGetNumPages(s.doc));
  WinJob described;
  described.doc = s.doc;
  described.pages = pages;
  described.doc_name = s.doc_name;
  described.postscript_printer = true;
  described.device_context = p.size > kDeviceContextFrom && p.deviceContext;
  // A PostScript printer makes its copies from the job's own request, which its device mode
  // then asks for too.
  described.copies = CopyCount(p);
  TakeJobCopies(s.devmode(), described.copies);
  described.collate = true;
  described.printer_copies = true;
  described.tiled = settings.tilingMode != 0;
  described.xerox = IsXeroxDriver({s.model, &s.devmode()});
  described.asian_fonts_mode = settings.asianFontMode;
  described.output_file = s.output;
  s.cancel_proc = p.cancelProc;
  s.cancel_data = p.cancelData;
  // The run's failure goes to the document's log, which ZolfPrintDoc reports.
  if (RunJob(described, [&](WinJob& w) { PrintPostScript(p, s, settings, w); }) != 0) {
    PDDocErrLogAdd(s.doc, described.error, "the PostScript passthrough job failed");
    return;
  }
  if (s.cancelled) {
    s.dc->device->set_last_error(vexel::DeviceLastError::kPrintCancelled);
    return;
  }
  s.pages_printed = static_cast<int32_t>(described.pages_printed);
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

// The colours of a GDI printer: those that the settings' colour management names, else the
// working space of the printer's family; none for a printer of no known family.
Ref<const vexel::ColorSpace> PrinterSpace(const PDPrintSettings& settings,
                                          std::optional<int> family) {
  if (!family) return nullptr;
  if (settings.colorManagementNameGiven) {
    const std::string_view name(
        settings.colorManagementName,
        strnlen(settings.colorManagementName, sizeof settings.colorManagementName));
    if (Ref<const vexel::ColorSpace> named = MakeOutputSpace(std::nullopt, name)) return named;
  }
  return WorkingSpace(static_cast<vexel::ColorFamily>(*family));
}

// The GDI job: the printer's names and print record made first, then the document described to
// the job's print interface and printed.
void GdiJob(const ZolfPrintDocParams& p, WinPrinterState& s) {
  PDPrintSettings settings = TranslateForGdi(p, s);
  // The job's own page rectangle: what the caller changes in its record while the job runs
  // reaches none of the job's sheets.
  KSFixedRect page_rect;
  if (settings.pageRect) {
    page_rect = *settings.pageRect;
    settings.pageRect = &page_rect;
  }
  const uint32_t copies = CopyCount(p);
  const bool collates = DeviceCapabilitiesW(s.printer.c_str(), s.port.c_str(), kDCCollate) > 0;
  Bytes mode = JobMode(s);
  auto& devmode = *reinterpret_cast<ZolfDevModeW*>(mode.data());
  const bool printer_copies = PrinterMakesCopies(devmode, copies, collates);
  GdiJobClient job{settings, s, PagesToPrint(settings, s, PDDocGetNumPages(s.doc)),
                   settings.ocContext};
  job.driver_collates = collates;
  job.iface.CreateDEVNAMES(s.printer, s.driver, s.port);
  job.iface.CreatePrintRecord(&devmode);
  // The printer makes the copies and takes the colour that the record asks for.
  s.dc->mode.copies = job.iface.record().copies;
  s.dc->mode.collate = job.iface.record().collate ? 1 : 0;
  const std::optional<int> family = PrinterColorFamily({s.model, &job.iface.record().devmode()},
                                                       s.caps.planes, s.caps.bits_per_pixel);
  job.gray = family == 0;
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
  described.tiled = settings.tilingMode != 0;
  described.xerox = IsXeroxDriver({s.model, &s.devmode()});
  described.printer_space = PrinterSpace(settings, family);
  described.output_file = s.output;
  RunJob(described, [&](WinJob& w) { PrintGdiDocument(p, s, job, w); });
}

}  // namespace

void ZolfPrintDocWin(PDDoc doc, ZolfPrintDocParams& params) {
  Require(doc, kErrBadParameter);
  WinPrinterState state;
  // A record used again reports nothing of its last job, also when this one cannot start.
  params.pagesPrinted = 0;
  if (!CreatePrinterDC(doc, params, state)) return;
  PDPrintReadFontSettings();
  if (state.passthrough) {
    PassthroughJob(params, state);
  } else {
    GdiJob(params, state);
  }
  // A GDI job counts the pages that it printed, also when cancelled; a passthrough job that the
  // spooler cancelled before any page says so.
  const bool spooler_cancelled =
      state.passthrough && state.pages_printed < 1 && state.dc &&
      state.dc->device->last_error() == vexel::DeviceLastError::kPrintCancelled;
  params.pagesPrinted =
      static_cast<uint32_t>(spooler_cancelled ? kCancelledPages : state.pages_printed);
}

}  // namespace zolf::print
