// A platform printer's print record, as the print session takes it: the record starts the job on
// its device and tells what the printer offers.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/print/print_values.h"

namespace zolf::vexel {

class PrintRecord;

// The events of a job that a device prints sheet by sheet: "BeginPage", "DrawPage" (with its
// "targetPort") and "EndPage" for each sheet, then "EndPrinting"; after a cancel, one "Error" that
// says so, then "EndPrinting".
class DevicePrintJob {
 public:
  virtual ~DevicePrintJob() = default;
  virtual Ref<const ValueDict> NextPrintEvent() = 0;
  // The sheet being set up, on the paper of `sheet_record` when one is given, else the job's.
  virtual void SetPrintPageParams(const ValueDict& page, const PrintRecord* sheet_record) = 0;
  virtual void Cancel() = 0;
};

class PrintRecord : public RefCounted {
 public:
  // Starts a job of `sheets` sheets, copies included, on the record's device, whose document the
  // caller has started.
  virtual std::unique_ptr<DevicePrintJob> StartJob(int32_t sheets) const = 0;
  // "Media" {"PaperRect", "ImageableAreaRect" (points, y down from the paper's top left corner),
  // "Orientation" "Portrait" or "Landscape"} and "PostScript" {"PrinterDescriptionFile": the
  // printer's PPD file, empty when it has none}.
  virtual Ref<ValueDict> Dict() const = 0;
  // Whether the printer's driver collates the copies that it makes.
  virtual bool DriverCollates() const = 0;
};

}  // namespace zolf::vexel
