// The device side of a GDI job's print session: it takes the job's sheets through the memory
// device one by one and reports each as events, as the PostScript session does for its output.
// The job's handler answers them: it sets a sheet up on "BeginPage", which may give the sheet paper
// of its own, and draws it on "DrawPage" into the event's "targetPort", a port over the device's
// page, opened on that paper. The print session runs it for the GDI printer's print record.
#pragma once

#include <memory>

#include "graphics/memory_device/memory_device.h"
#include "graphics/print/print_record.h"
#include "graphics/print/print_values.h"
#include "print/windows/gdi_record.h"

namespace zolf::print {

// The text of the error event that tells a cancelled GDI job.
inline constexpr std::string_view kGdiCancelText = "WinGDIPort: Cancel";

// The job's answer to the session's "Error" event: a cancel (the session's own, the "QTX"
// component's code 2, or a text that holds kGdiCancelText) sets `cancelled`; the "QTX" code 1
// raises kErrNoMemory, any other error kErrInternal.
void HandleGdiError(const vexel::ValueDict& event, bool& cancelled);

class GdiSession final : public vexel::DevicePrintJob {
 public:
  // `sheets` sheets (copies included) on the device, whose document the caller started, on the
  // paper of `record` (null: the device's).
  GdiSession(vexel::MemoryDevice& device, int32_t sheets, const GdiPrintRecord* record = nullptr);

  // The page parameters of the sheet that is being set up: its paper is the record's (a GdiRecord),
  // when there is one, else the job's; turned a quarter when their "MediaOrientation" is
  // "Landscape".
  void SetPrintPageParams(const vexel::ValueDict& params,
                          const vexel::PrintRecord* record) override;
  // The paper of the job's print record.
  const vexel::DeviceDescription& job_paper() const { return job_paper_; }

  // "BeginPage", "DrawPage" and "EndPage" for each sheet, then "EndPrinting"; after a cancel, one
  // "Error" event that says so, then "EndPrinting". A device that cannot open or end its page
  // raises kErrNoMemory or kErrFileWrite.
  Ref<const vexel::ValueDict> NextPrintEvent() override;
  // The next event reports the cancel; the open page, if any, is left unfinished.
  void Cancel() override { cancelled_ = true; }

 private:
  enum class Phase { kBeginSheet, kDrawSheet, kEndSheet, kDone };

  vexel::MemoryDevice& device_;
  int32_t sheets_ = 0, sheet_ = 0;
  Phase phase_ = Phase::kBeginSheet;
  bool cancelled_ = false;
  Ref<vexel::RasterPort> port_;  // over the open page
  vexel::DeviceDescription printer_, job_paper_, sheet_paper_;
};

// A GDI printer's print record as the print session takes it: its jobs are GdiSessions on the
// device, on the record's paper. `description_file` is the printer's PPD file, empty for none.
class GdiRecord final : public vexel::PrintRecord {
 public:
  GdiRecord(Ref<vexel::MemoryDevice> device, GdiPrintRecord record, bool driver_collates,
            String description_file = {})
      : device_(std::move(device)),
        record_(std::move(record)),
        collates_(driver_collates),
        description_file_(std::move(description_file)) {}

  std::unique_ptr<vexel::DevicePrintJob> StartJob(int32_t sheets) const override;
  Ref<vexel::ValueDict> Dict() const override;
  bool DriverCollates() const override { return collates_; }

  const Ref<vexel::MemoryDevice>& device() const { return device_; }
  const GdiPrintRecord& record() const { return record_; }
  vexel::DeviceDescription paper() const { return PaperOf(device_->description(), record_); }

 private:
  Ref<vexel::MemoryDevice> device_;
  GdiPrintRecord record_;
  bool collates_;
  String description_file_;
};

}  // namespace zolf::print
