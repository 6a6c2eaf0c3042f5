// The job driver of a printer of the platform: it gives the job its print interface, describes
// each document of the job to it and hands the document to the job's runner, which prints it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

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

  // Left by the driver.
  std::unique_ptr<PrintInterface> iface;
  uint32_t pages_printed = 0;
  KSErrorCode error = kNoError;
  bool failed = false;
};

// A document that grants printing only at low quality prints as a bitmap of this resolution.
inline constexpr int32_t kLowQualityDpi = 150;

// Prints the job's document through `runner`, with the greeking of text off meanwhile. A
// runner's error is kept in the job; a GDI printer's is raised again, a PostScript printer's
// answered as nonzero. 0 when the document printed.
int16_t RunJob(WinJob& job, FunctionRef<void(WinJob&)> runner);

}  // namespace zolf::print
