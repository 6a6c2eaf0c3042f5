// Printers of this platform: a printer is a description file, NAME.printer, in a "Printers"
// folder of one of the resource folders. Its "key = value" lines give what a driver would report.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/memory_device/memory_device.h"
#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

struct PrinterDescription {
  String name;        // the file's name without ".printer"
  String folder;      // the "Printers" folder that holds it
  String model;       // the driver model text; the name when not given
  String ppd_file;    // of a PostScript printer; may be empty
  String spool_file;  // where jobs without an output file go; may be empty
  vexel::DeviceDescription device;
  bool duplex = false;     // can print on both sides
  bool collation = false;  // can collate copies itself
  // The default device mode.
  int16_t copies = 1;
  int16_t color = 2;      // 1 monochrome
  int16_t tt_option = 2;  // download
  int16_t scale = 100;
  Bytes private_bytes;  // the driver's, after the public part
};

// The folders sought, in order: "Printers" in each resource folder of the thread.
Vector<String> PrinterFolders();

// Reads one description. Unknown keys are passed over; a value that does not read raises
// kErrBadParameter.
PrinterDescription ReadPrinterDescription(std::string_view name, std::string_view text);

// The first printer of that name. The name is only ever compared with the folders' file names.
std::optional<PrinterDescription> FindPrinter(std::u16string_view name);

}  // namespace zolf::print
