// What one call to a printer of the platform holds, from the opening of its device context to
// the end of its job.
#pragma once

#include <functional>
#include <memory>

#include "graphics/model/value.h"
#include "layers/visibility.h"
#include "print/windows/spooler.h"
#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

// What a printer's device context tells of it, read once when it is opened; lengths in device
// pixels unless named otherwise.
struct PrinterCapabilities {
  int32_t bits_per_pixel = 0, planes = 0, colors = 0;
  int32_t dpi_x = 0, dpi_y = 0;
  // Device pixels a point, of a device that scales its resolution down by a power of 2 too.
  double pixels_per_point_x = 0, pixels_per_point_y = 0;
  int32_t physical_width = 0, physical_height = 0;
  int32_t printable_width = 0, printable_height = 0;
  int32_t offset_x = 0, offset_y = 0;  // of the printable area from the paper's top left
  int32_t physical_points_width = 0, physical_points_height = 0;  // the paper, in points

  // Reads the record through the device context's capability query.
  static PrinterCapabilities Read(const std::function<int32_t(vexel::DeviceCap)>& query);
  // Reads again what a new paper changes: the physical and printable sizes, the offsets and the
  // paper in points.
  void ReadPhysicalPage(const std::function<int32_t(vexel::DeviceCap)>& query);
};

// What one call to a printer holds.
struct WinPrinterState {
  PDDoc doc = nullptr;
  U16String device, driver, port, doc_name, output;
  U16String model;
  U16String printer;  // the printer that the device mode names, else the device
  Bytes mode;         // ZolfDevModeW and its private bytes
  std::unique_ptr<PrinterDC> dc;
  PrinterCapabilities caps;  // of dc
  int32_t first = 0, last = -1;
  bool passthrough = false;
  int32_t pages_printed = 0;
  bool cancelled = false;
  FlattenerParams flattening{};  // of the job
  PDPrintPageLayout layout{};    // the printer's page, of a job whose caller gives none
  AutoFreeOCContext layers;      // that the job prints with; null for a document without layers
  ZolfPrintCancelProc cancel_proc = nullptr;
  void* cancel_data = nullptr;

  ZolfDevModeW& devmode() { return *reinterpret_cast<ZolfDevModeW*>(mode.data()); }
  // The capabilities of the device context as it stands, with the paper of its sheet.
  void ReadCapabilities(bool physical_page_only);
};

// The device's document begun on the state's document name, into the file that the job's
// dictionary prints to ("WinPrintToFilePath"), else the printer's; kErrFileOpenFailed when the
// printer refuses it.
void StartJob(WinPrinterState& s, const vexel::ValueDict& job);
// The device's document ended; kErrFileWrite when it cannot be.
void EndJob(WinPrinterState& s);

}  // namespace zolf::print
