// What a print job knows of a GDI printer: its names as a DEVNAMES block and the print record made
// from a device mode.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

// A memory failure of the platform's calls, raised as kErrNoMemory at the boundary, which takes
// it as the failed allocation that it is.
class QTXException : public std::bad_alloc {
 public:
  explicit QTXException(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // static
};

// A DEVNAMES block in library memory: the header, then the driver, device and output names.
class DevNames {
 public:
  // Throws QTXException "CreateDEVNAMES: No memory." when the block cannot be had.
  DevNames(std::u16string_view device, std::u16string_view driver, std::u16string_view output);
  const ZolfDevNames* block() const { return reinterpret_cast<const ZolfDevNames*>(bytes_.data()); }
  size_t size() const { return bytes_.size(); }
  std::u16string_view driver() const;
  std::u16string_view device() const;
  std::u16string_view output() const;

 private:
  std::u16string_view At(uint16_t offset) const;
  Bytes bytes_;
};

// The print record of a GDI job: the device mode's choices on the named printer.
struct GdiPrintRecord {
  U16String device, driver, output;
  int16_t copies = 1;
  bool collate = false;
  bool color = true;
  int16_t duplex = 1;
  int16_t scale = 100;
  Bytes mode;  // the whole device mode, private bytes included
};

// NewPrintRecordW: reads the device mode's public part and private bytes.
GdiPrintRecord NewPrintRecordW(const ZolfDevModeW& mode, const DevNames& names);

}  // namespace zolf::print
