// The job driver of a printer of the platform: it gives the job its print interface, describes
// each document of the job to it and hands the document to the job's runner, which prints it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "graphics/model/color_space.h"
#include "print/print_interface.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/function_ref.h"
#include "zolf/print.h"

namespace zolf::print {

// What the driver reads of a job, and what it leaves in it.
struct WinJob {
  PDDoc doc = nullptr;             // null: nothing to print
  std::span<const int32_t> pages;  // of one copy, in print order
  U16String doc_name, user_name;
  bool postscript_printer = false;
  bool device_context = false;  // the caller drew on a device context of its own
  bool as_bitmap = false;
  int32_t bitmap_dpi = 0;  // 0: 150
  uint32_t copies = 1;
  bool collate = false;
  bool printer_copies = true;  // the printer makes the copies
  bool reverse = false;
  bool tiled = false;
  // The driver is one of the Xerox drivers that take TrueType fonts as outlines; a job printed as
  // a bitmap has no fonts for it to take.
  bool xerox = false;
  uint16_t asian_fonts_mode = 0;  // the settings' download mode of Asian fonts
  // What the conversion to the printer's colours keeps: pure black, primaries in black alone,
  // pure CMYK primaries.
  bool preserve_black = false;
  bool preserve_primaries_k = true;
  bool preserve_primaries_cmyk = false;
  // The colours of a printer that is not a PostScript printer; none for the device's own.
  Ref<const vexel::ColorSpace> printer_space;
  // The file the job prints into, when it prints to one.
  U16String output_file;

  // Left by the driver.
  std::unique_ptr<PrintInterface> iface;
  // What the print interface printed, set by a runner that reads it before the interface goes.
  uint32_t pages_printed = 0;
  KSErrorCode error = kNoError;
  bool failed = false;
};

// A document that grants printing only at low quality prints as a bitmap of this resolution.
inline constexpr int32_t kLowQualityDpi = 150;

// Prints the job's document through `runner`, with the greeking of text off meanwhile. A
// runner's error is kept in the job; a GDI printer's is raised again, a PostScript printer's
// answered as nonzero. 0 when the document printed. A PostScript printer's interface exports the
// session's PostScript, which its runner hands to the printer.
int16_t RunJob(WinJob& job, FunctionRef<void(WinJob&)> runner);

// "WinPrintToFilePath": the file that the job prints into.
void SetPrintToFilePath(vexel::ValueDict& job, std::u16string_view path);
// The file the job prints into; none when it prints to the printer.
std::optional<U16String> PrintToFilePath(const vexel::ValueDict& job);

}  // namespace zolf::print
