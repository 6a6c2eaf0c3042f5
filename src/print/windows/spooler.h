// The print spooler's calls and the device-context calls that printing makes, answered from the
// printer descriptions. Names and results follow the platform's, so that the print code reads as
// it would there; failures leave the reason in the thread's last printer error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "graphics/memory_device/memory_device.h"
#include "print/windows/printers.h"
#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

struct OpenedPrinter;
using PrinterHandle = OpenedPrinter*;

// The thread's last error of these calls (GetLastError).
vexel::DeviceLastError PrinterLastError();
void SetPrinterLastError(vexel::DeviceLastError error);

bool OpenPrinterW(const char16_t* name, PrinterHandle* printer);
bool ClosePrinter(PrinterHandle printer);
const PrinterDescription& DescriptionOf(PrinterHandle printer);

// Level 1: the driver's name; level 2 adds its data (PPD) file.
struct DriverInfo {
  U16String name;
  U16String data_file;  // level 2 only
};
std::optional<DriverInfo> GetPrinterDriverW(PrinterHandle printer, uint32_t level);
// The folder that holds the printer's driver files: its description's folder.
std::optional<String> GetPrinterDriverDirectoryA(PrinterHandle printer);
// The printer's description (PPD) file, from its driver's data file through the two calls above:
// a path with a folder stands as it is, a bare name is the driver folder's file of that name.
// Nothing when the printer or its data file is unknown.
std::optional<String> PrinterDescriptionFileOf(const U16String& device);

// The mode bits of DocumentPropertiesW.
enum : uint32_t { kDMOutBuffer = 2, kDMInBuffer = 8 };
// Without kDMOutBuffer answers the size of the printer's device mode with its private bytes;
// with it fills `out` (that many bytes) with the default mode, merged with `in` under
// kDMInBuffer, and answers 1 (IDOK). -1 on failure.
int32_t DocumentPropertiesW(PrinterHandle printer, ZolfDevModeW* out, const ZolfDevModeW* in,
                            uint32_t mode);

// The queries of DeviceCapabilitiesW that printing makes.
enum : uint16_t { kDCDuplex = 7, kDCCopies = 18, kDCCollate = 22 };
int32_t DeviceCapabilitiesW(const char16_t* device, const char16_t* port, uint16_t query);

// A device context of a printer: the device, the printer and the device mode it was made with.
struct PrinterDC {
  PrinterDC() = default;
  PrinterDC(const PrinterDC&) = delete;
  PrinterDC& operator=(const PrinterDC&) = delete;
  ~PrinterDC();

  Ref<vexel::MemoryDevice> device;
  PrinterDescription printer;
  ZolfDevModeW mode;
};
// The printer's device context whose device this is, while it exists; null for a device of no
// printer.
PrinterDC* PrinterDCOf(const vexel::MemoryDevice& device);

// A device context for the printer, set as the device mode says (null: its default). Null on
// failure.
std::unique_ptr<PrinterDC> CreateDCW(const char16_t* device, const ZolfDevModeW* mode);

// The document-information record of StartDoc: where the job's output goes.
struct DocInfo {
  U16String name;
  U16String output;  // empty: the printer's spool file
};
// Starts a job: its output is the record's file (made anew), else the printer's spool file
// (appended to); pages go there as binary PNM, with the copies the device mode asks for, and
// passed-through bytes as they come (PostScript makes its own copies). A job that does not end
// leaves the file as it found it.
int32_t StartDocW(PrinterDC& dc, const DocInfo& info);

}  // namespace zolf::print
