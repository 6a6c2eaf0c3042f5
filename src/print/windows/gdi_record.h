// What a print job knows of a GDI printer: its names as a DEVNAMES block and the print record made
// from a device mode.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "graphics/flatten/flat_settings.h"
#include "graphics/memory_device/memory_device.h"
#include "graphics/model/geometry.h"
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
  bool landscape = false;
  int16_t paper_width = 0, paper_length = 0;  // tenths of a millimetre; 0: the printer's paper
  Bytes mode;                                 // the whole device mode, private bytes included

  const ZolfDevModeW& devmode() const {
    return *reinterpret_cast<const ZolfDevModeW*>(mode.data());
  }
};

// NewPrintRecordW: reads the device mode's public part and private bytes.
GdiPrintRecord NewPrintRecordW(const ZolfDevModeW& mode, const DevNames& names);

// The printer's paper as the record asks for it: its own size, the printer's margins kept, and a
// quarter turn for landscape.
vexel::DeviceDescription PaperOf(const vexel::DeviceDescription& printer,
                                 const GdiPrintRecord& record);
// A description's paper and its printable area, in points in the paper's space (y down).
vexel::Rect PaperRectOf(const vexel::DeviceDescription& paper);
vexel::Rect ImageableRectOf(const vexel::DeviceDescription& paper);

// The resolutions in dots per inch that a Windows job flattens gradients and line art at.
struct FlatteningResolutions {
  float gradient = 300, line_art = 1200;
};

// What a Windows job's translation adds to its settings: the raster/vector balance of the
// transparency quality (1 to 5), the resolutions of gradients and line art, the high-quality
// switch, and the job's own flattening parameters in `flattening`, from the caller's `given`
// ones, which the settings then point at.
void TranslateFlattening(PDPrintSettings& settings, const FlattenerParams* given, uint32_t quality,
                         FlatteningResolutions resolutions, FlattenerParams& flattening);
// The same for a GDI job, which flattens at the resolutions of the caller's flattening
// parameters, else at 300 and 1200.
void TranslateGdiFlattening(PDPrintSettings& settings, const FlattenerParams* given,
                            uint32_t quality, FlattenerParams& flattening);

// The flattening settings of a GDI sheet (null: a job without settings): the flattener record's
// switches and resolutions, and the complexity level of the raster/vector balance. The port
// flattens in the paper's pixels, `dpi` to the inch, so the resolutions are scaled to that space.
Ref<vexel::FlatSettings> GdiFlatteningSettings(const PDPrintSettings* settings, int32_t dpi);

// The Windows side of a GDI job's print interface: the printer's names as a DEVNAMES block, the
// device mode of its print record, and the record itself.
class WinPrintInterface {
 public:
  // Throws QTXException "CreateDEVNAMES: No memory." when the block cannot be had; the interface
  // then has none.
  void CreateDEVNAMES(std::u16string_view device, std::u16string_view driver,
                      std::u16string_view output);
  // The record of the printer's names and `mode` (kept, not owned) replaces the interface's.
  // Without names, throws QTXException "CreatePrintRecord: No memory.".
  void CreatePrintRecord(ZolfDevModeW* mode);
  // Step 2 of a sheet's page parameters: with `per_page`, asks the clients of
  // kPDPageCreatePrintRecord whether they change the device mode, and when one says so answers
  // the record made anew from it (which becomes the interface's); else null.
  const GdiPrintRecord* PageRecord(bool per_page);

  const GdiPrintRecord& record() const { return record_; }
  const DevNames* dev_names() const { return dev_names_ ? &*dev_names_ : nullptr; }
  vexel::Rect sheet_rect;  // the printed rectangle of the sheet being set up

 private:
  std::optional<DevNames> dev_names_;
  ZolfDevModeW* dev_mode_ = nullptr;                 // its private bytes follow it
  uint16_t dev_mode_size_ = 0, dev_mode_extra_ = 0;  // of its block
  GdiPrintRecord record_;
};

}  // namespace zolf::print
