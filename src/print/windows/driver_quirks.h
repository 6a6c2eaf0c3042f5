// What some printer drivers need told apart: fax drivers, some Xerox drivers, and the Phaser and
// DocuPrint models whose PostScript wants colour rendering dictionaries. Each test reads the
// driver model text or the driver's private bytes after the device mode.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

struct DriverFacts {
  std::u16string_view model;
  const ZolfDevModeW* mode = nullptr;  // with its private bytes after it
};

bool IsFaxDriver(const DriverFacts& facts);
bool IsXeroxDriver(const DriverFacts& facts);
bool IsPhaserOrDocuPrint(const DriverFacts& facts);

// The printer's colour family (0 gray, 1 RGB, 2 CMYK) from the bits value its device gives; none
// for a plane count other than 1, 3 or 4.
std::optional<int> PrinterColorFamily(const DriverFacts& facts, int32_t planes,
                                      int32_t bits_per_pixel);

}  // namespace zolf::print
