// What one call to a printer of the platform holds, from the opening of its device context to
// the end of its job.
#pragma once

#include <memory>

#include "graphics/model/value.h"
#include "print/windows/spooler.h"
#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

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
  int32_t Caps(vexel::DeviceCap cap) const { return dc->device->GetDeviceCaps(int32_t(cap)); }
};

// The device's document begun on the state's document name, into the file that the job's
// dictionary prints to ("WinPrintToFilePath"), else the printer's; kErrFileOpenFailed when the
// printer refuses it.
void StartJob(WinPrinterState& s, const vexel::ValueDict& job);
// The device's document ended; kErrFileWrite when it cannot be.
void EndJob(WinPrinterState& s);

}  // namespace zolf::print
