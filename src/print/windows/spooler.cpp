/*
 * Answers the spooler's and device-context calls from printer descriptions and writes the printed
 * jobs to files. A name is looked up either to open a handle, which answers driver and device-mode
 * questions, or to make a device context with a memory device and a merged device mode. StartDocW
 * then ties a SpoolWriter to that device through its page, bytes and end callbacks, and the writer
 * puts the output into the file. The last error belongs to each thread, while the table of device
 * contexts is shared by all threads under a lock.
 */
#include "print/windows/spooler.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/file.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "values/encoding/unicode.h"

// DocumentPropertiesW puts the private bytes directly after the public record, so its size also
// fixes where they start: at byte 220 of the wide form.
static_assert(sizeof(ZolfDevModeA) == 156 && sizeof(ZolfDevModeW) == 220);

namespace zolf::print {

// A handle points to its own copy of the description, so a change to the file shows only once the
// printer is opened again.
struct OpenedPrinter {
  PrinterDescription description;
};

namespace {

using vexel::DeviceLastError;

struct SpoolerState {
  static constexpr Layer kLayer = Layer::kPrint;
  DeviceLastError last_error = DeviceLastError::kNone;
};

constexpr size_t kDeviceNameUnits = 32;

std::optional<PrinterDescription> Lookup(const char16_t* name) {
  // A string view cannot be made from a null pointer, so null is answered as an unknown printer.
  if (!name) return std::nullopt;
  return FindPrinter(name);
}

// The printer's own device mode: the public part, then its private bytes.
void FillDefaultMode(const PrinterDescription& p, ZolfDevModeW& mode) {
  // Clears the public part only; the private bytes behind it are the caller's to fill.
  std::memset(&mode, 0, sizeof mode);
  const U16String name = Utf8ToUtf16(p.name);
  // At most 31 units are copied, so the zero left by the clearing always ends the name; a longer
  // name is cut.
  std::copy_n(name.data(), std::min(name.size(), kDeviceNameUnits - 1), mode.deviceName);
  mode.specVersion = 0x401;
  mode.size = sizeof(ZolfDevModeW);
  mode.driverExtra = static_cast<uint16_t>(p.private_bytes.size());
  mode.fields = kZolfDMOrientation | kZolfDMScale | kZolfDMCopies | kZolfDMColor | kZolfDMDuplex |
                kZolfDMTTOption | kZolfDMCollate;
  mode.orientation = 1;
  mode.scale = p.scale;
  mode.copies = p.copies;
  // Clamped because a resolution above 32767 would not fit the 16-bit field.
  mode.printQuality = static_cast<int16_t>(std::min<int32_t>(p.device.dpi_x, INT16_MAX));
  mode.yResolution = static_cast<int16_t>(std::min<int32_t>(p.device.dpi_y, INT16_MAX));
  mode.color = p.color;
  mode.duplex = 1;
  mode.ttOption = p.tt_option;
  mode.collate = p.collation ? 1 : 0;
}

// The fields of `in` that it says it holds, over `out`.
void Merge(ZolfDevModeW& out, const ZolfDevModeW& in) {
  // `out` must already hold the defaults: a field that `in` does not flag keeps its value there.
  // Values are taken over unchecked, and the resolution is not taken at all.
  if (in.fields & kZolfDMOrientation) out.orientation = in.orientation;
  if (in.fields & kZolfDMScale) out.scale = in.scale;
  if (in.fields & kZolfDMCopies) out.copies = in.copies;
  if (in.fields & kZolfDMColor) out.color = in.color;
  if (in.fields & kZolfDMDuplex) out.duplex = in.duplex;
  if (in.fields & kZolfDMTTOption) out.ttOption = in.ttOption;
  if (in.fields & kZolfDMCollate) out.collate = in.collate;
  // The paper counts only when both sides are given; a length alone changes nothing.
  if ((in.fields & kZolfDMPaperLength) && (in.fields & kZolfDMPaperWidth)) {
    out.fields |= kZolfDMPaperLength | kZolfDMPaperWidth;
    out.paperLength = in.paperLength;
    out.paperWidth = in.paperWidth;
  }
}

// Where a job's bytes go: pages as anymaps, with the copies that the device mode asks of the
// printer, and passed-through data as it comes: PostScript that asks for its own copies.
class SpoolWriter {
 public:
  // Copies of zero or less are taken as one. When appending, a file that does not open for
  // writing, such as a spool file not yet there, is created instead.
  SpoolWriter(const String& path, bool append, int16_t copies, bool collate)
      : copies_(std::max<int16_t>(copies, 1)), collate_(collate) {
    if (append && file_.Open(path.c_str(), platform::OpenFile::Access::kWrite) == 0) {
      RaiseIfError(file_.GetSize(at_) ? kErrFileWrite : kNoError);
    } else {
      Require(file_.Open(path.c_str(), platform::OpenFile::Access::kCreate) == 0,
              kErrFileOpenFailed);
      at_ = 0;
    }
    // The job's first byte in the file: the destructor cuts back to it, and Finish copies from it.
    start_ = at_;
  }
  // A job that does not end (AbortDoc, or a failed end) takes back what it wrote: the file is as
  // the job found it.
  ~SpoolWriter() {
    if (!ended_) (void)file_.SetSize(start_);
  }
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  void Page(const vexel::DevicePage& page) {
    const Bytes data = vexel::EncodeAnymap(page);
    // Uncollated copies are made page by page, so three copies of pages A and B go out as AAABBB.
    // Collated ones go out once here, and Finish repeats the whole job.
    for (int i = 0; i < (collate_ ? 1 : copies_); ++i) Write(data);
  }
  void PassThrough(ByteSpan data) {
    // One passed-through block is enough to keep Finish from repeating the job.
    passed_through_ = true;
    Write(data);
  }
  void Write(ByteSpan data) {
    size_t done = 0;
    Require(file_.Write(at_, data, done) == 0 && done == data.size(), kErrFileWrite);
    at_ += done;
  }
  // The collated copies: the whole job again, as often as asked.
  void Finish() {
    if (collate_ && copies_ > 1 && !passed_through_) {
      // Fixed before copying, since Write moves at_ on. For a job of 50 bytes appended at 100 with
      // three copies, bytes 100 to 150 are read twice and written at 150 and at 200.
      const uint64_t end = at_;
      Bytes chunk;
      // Copying in chunks of 1 MiB keeps memory use independent of the job's size.
      chunk.ResizeForOverwrite(size_t{1} << 20);
      for (int copy = 1; copy < copies_; ++copy) {
        for (uint64_t from = start_; from < end;) {
          size_t done = 0;
          const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - from));
          Require(file_.Read(from, std::span(chunk.data(), want), done) == 0 && done == want,
                  kErrFileRead);
          Write(ByteSpan(chunk).first(done));
          from += done;
        }
      }
    }
    // Reached only when all copies are written; an error before this leaves the flag unset, and
    // the destructor takes the job back.
    ended_ = true;
    Require(file_.Close() == 0, kErrFileWrite);
  }

 private:
  platform::OpenFile file_;
  uint64_t at_ = 0, start_ = 0;
  int16_t copies_;
  bool collate_;
  bool passed_through_ = false;
  bool ended_ = false;
};

}  // namespace

DeviceLastError PrinterLastError() { return ThreadSlot<SpoolerState>().last_error; }
void SetPrinterLastError(DeviceLastError error) { ThreadSlot<SpoolerState>().last_error = error; }

// An unknown name answers false with the last error set, while a null `printer` or a description
// that does not parse raises. The caller owns the handle and gives it back through ClosePrinter.
bool OpenPrinterW(const char16_t* name, PrinterHandle* printer) {
  Require(printer, kErrBadParameter);
  *printer = nullptr;
  std::optional<PrinterDescription> found = Lookup(name);
  if (!found) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return false;
  }
  *printer = new OpenedPrinter{std::move(*found)};
  return true;
}

bool ClosePrinter(PrinterHandle printer) {
  delete printer;
  return printer != nullptr;
}

// The reference holds until ClosePrinter deletes the handle.
const PrinterDescription& DescriptionOf(PrinterHandle printer) {
  Require(printer, kErrBadParameter);
  return printer->description;
}

std::optional<DriverInfo> GetPrinterDriverW(PrinterHandle printer, uint32_t level) {
  if (!printer || level < 1 || level > 2) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return std::nullopt;
  }
  DriverInfo info{Utf8ToUtf16(printer->description.model), {}};
  if (level == 2) info.data_file = Utf8ToUtf16(printer->description.ppd_file);
  return info;
}

std::optional<String> GetPrinterDriverDirectoryA(PrinterHandle printer) {
  if (!printer) return std::nullopt;
  return printer->description.folder;
}

std::optional<String> PrinterDescriptionFileOf(const U16String& device) {
  PrinterHandle printer = nullptr;
  if (!OpenPrinterW(device.c_str(), &printer)) return std::nullopt;
  // Closes the printer on every way out below, errors included.
  const ScopeExit close([&] { ClosePrinter(printer); });
  const std::optional<DriverInfo> driver = GetPrinterDriverW(printer, 2);
  if (!driver || driver->data_file.empty()) return std::nullopt;
  const String file = Utf16ToUtf8(driver->data_file);
  if (file.starts_with('/')) return file;
  std::optional<String> folder = GetPrinterDriverDirectoryA(printer);
  if (!folder) return std::nullopt;
  // Only the file's name and extension: the folder is the driver's.
  const size_t slash = file.rfind('/');
  if (!folder->ends_with('/')) *folder += '/';
  // A relative path loses its folders: "ppd/laser.ppd" becomes laser.ppd in the description's
  // folder. Whether the file exists is not checked here.
  return *folder + file.substr(slash == String::npos ? 0 : slash + 1);
}

// Meant to be called twice: first for the size, then with a buffer of that size. `in` must not be
// the same record as `out`, which is overwritten with the defaults before `in` is read.
int32_t DocumentPropertiesW(PrinterHandle printer, ZolfDevModeW* out, const ZolfDevModeW* in,
                            uint32_t mode) {
  if (!printer) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return -1;
  }
  const PrinterDescription& p = printer->description;
  const size_t size = sizeof(ZolfDevModeW) + p.private_bytes.size();
  if (!(mode & kDMOutBuffer)) return static_cast<int32_t>(size);
  if (!out) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return -1;
  }
  FillDefaultMode(p, *out);
  if ((mode & kDMInBuffer) && in) Merge(*out, *in);
  // The private bytes always come from the description; those behind `in` are not merged.
  std::copy(p.private_bytes.begin(), p.private_bytes.end(), reinterpret_cast<uint8_t*>(out + 1));
  return 1;
}

int32_t DeviceCapabilitiesW(const char16_t* device, const char16_t*, uint16_t query) {
  const std::optional<PrinterDescription> p = Lookup(device);
  if (!p) return -1;
  switch (query) {
    case kDCDuplex:
      return p->duplex ? 1 : 0;
    case kDCCollate:
      return p->collation ? 1 : 0;
    case kDCCopies:
      return INT16_MAX;
    default:
      return -1;
  }
}

namespace {

// The printers' device contexts by their devices, so that a document started on a printer's
// device by its handle alone goes to that printer.
struct PrinterContexts {
  std::mutex lock;
  Map<const vexel::MemoryDevice*, PrinterDC*> by_device;
};
PrinterContexts& Contexts() {
  static PrinterContexts* contexts = new PrinterContexts;  // outlives every device context
  return *contexts;
}

}  // namespace

// The entry goes while the device is still held, so the table never keeps the address of a device
// already released. A context whose device was never made has no entry, and the erase does
// nothing.
PrinterDC::~PrinterDC() {
  const std::scoped_lock hold(Contexts().lock);
  Contexts().by_device.erase(device.get());
}

// The lock covers the search only; whoever uses the result must make sure that the context's owner
// keeps it meanwhile.
PrinterDC* PrinterDCOf(const vexel::MemoryDevice& device) {
  const std::scoped_lock hold(Contexts().lock);
  const auto found = Contexts().by_device.find(&device);
  return found == Contexts().by_device.end() ? nullptr : found->second;
}

std::unique_ptr<PrinterDC> CreateDCW(const char16_t* device, const ZolfDevModeW* mode) {
  std::optional<PrinterDescription> p = Lookup(device);
  if (!p) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return nullptr;
  }
  auto dc = std::make_unique<PrinterDC>();
  const KSErrorCode error = Try([&] { dc->device = vexel::MemoryDevice::Make(p->device); });
  // A description of no page that a device could hold is the caller's mistake; a want of memory
  // is not, and is raised.
  if (error == kErrBadParameter) {
    SetPrinterLastError(DeviceLastError::kInvalidParameter);
    return nullptr;
  }
  if (error) {
    SetPrinterLastError(DeviceLastError::kNotEnoughMemory);
    Raise(error);
  }
  dc->printer = std::move(*p);
  // The mode has no initial value of its own, so the defaults must go in before the caller's
  // fields are merged over them.
  FillDefaultMode(dc->printer, dc->mode);
  if (mode) Merge(dc->mode, *mode);
  // Declared after `dc`, so it is released first if the insertion throws; the context's destructor
  // takes the same lock, which cannot be taken twice by one thread.
  const std::scoped_lock hold(Contexts().lock);
  Contexts().by_device[dc->device.get()] = dc.get();
  return dc;
}

// Failures here are left on the device, not in the thread's last printer error.
int32_t StartDocW(PrinterDC& dc, const DocInfo& info) {
  vexel::MemoryDevice& device = *dc.device;
  const bool to_spool = info.output.empty();
  const String path = to_spool ? dc.printer.spool_file : Utf16ToUtf8(info.output);
  if (path.empty()) {
    device.set_last_error(DeviceLastError::kInvalidParameter);
    return vexel::kDeviceError;
  }
  // Shared by the three callbacks below. When the last of them goes without the end having run,
  // the writer's destructor restores the file.
  std::shared_ptr<SpoolWriter> writer;
  const KSErrorCode error = Try([&] {
    // Copies and collation come from the context's merged mode, not from the printer's defaults.
    writer = std::make_shared<SpoolWriter>(path, to_spool, dc.mode.copies, dc.mode.collate == 1);
  });
  if (error) {
    device.set_last_error(DeviceLastError::kInvalidParameter);
    return vexel::kDeviceError;
  }
  return device.StartDoc({.page = [writer](const vexel::DevicePage& page) { writer->Page(page); },
                          .bytes = [writer](ByteSpan data) { writer->PassThrough(data); },
                          .end = [writer] { writer->Finish(); }});
}

}  // namespace zolf::print
