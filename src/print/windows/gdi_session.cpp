/*
 * Runs a GDI job as a small state machine: each call of NextPrintEvent does the next step on the
 * device and reports it. After "BeginPage" the caller may choose the sheet's paper through
 * SetPrintPageParams; the next call puts the device on that paper, opens the page and hands out a
 * port on it, and the one after closes the page. GdiRecord starts such sessions and describes its
 * paper as a dictionary, while HandleGdiError sorts error events into cancels and failures.
 */
#include "print/windows/gdi_session.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "graphics/print/print_session.h"
#include "print/print_interface.h"
#include "print/windows/print_to_dc.h"
#include "render/resources/output_profiles.h"
#include "runtime/error.h"

namespace zolf::print {

using namespace vexel;

namespace {

// A negative `sheet` leaves "pageNumber" out, for events that concern the whole job.
Ref<ValueDict> Event(std::string_view id, int32_t sheet) {
  Ref<ValueDict> event = NewPrintDict();
  PrintPutString(*event, "eventID", id);
  if (sheet >= 0) PrintPutNumber(*event, "pageNumber", sheet);
  return event;
}

// Only resolutions, sizes and margins are compared; a difference in any other field does not reset
// the device's paper.
bool SamePaper(const DeviceDescription& a, const DeviceDescription& b) {
  const auto fields = [](const DeviceDescription& d) {
    return std::tie(d.dpi_x, d.dpi_y, d.physical_width, d.physical_height, d.printable_width,
                    d.printable_height, d.offset_x, d.offset_y);
  };
  return fields(a) == fields(b);
}

}  // namespace

void HandleGdiError(const ValueDict& event, bool& cancelled) {
  const int32_t code = NumberToInt32(*PrintGetNumber(event, "errCodeAsInt"));
  const std::string_view component = *PrintGetString(event, "errorComponent");
  const std::string_view text = *PrintGetString(event, "errorText");
  // Cancels are tested first, so an error whose text holds the cancel text counts as one even with
  // the "QTX" code 1.
  if ((component == kPrintComponent && code == kPrintErrorCancelled) ||
      (component == "QTX" && code == 2) || text.find(kGdiCancelText) != text.npos) {
    cancelled = true;
    return;
  }
  Raise(component == "QTX" && code == 1 ? kErrNoMemory : kErrInternal);
}

// The description is copied before any sheet resets the device's paper, so later records are
// applied to the printer's starting one. printer_, job_paper_ and sheet_paper_ are each
// initialised from the one before and must stay declared in that order.
GdiSession::GdiSession(MemoryDevice& device, int32_t sheets, const GdiPrintRecord* record)
    : device_(device),
      sheets_(std::max(sheets, 0)),
      printer_(device.description()),
      job_paper_(record ? PaperOf(printer_, *record) : printer_),
      sheet_paper_(job_paper_) {}

void GdiSession::SetPrintPageParams(const ValueDict& params, const PrintRecord* record) {
  const auto* gdi = dynamic_cast<const GdiRecord*>(record);
  // Each call starts again from the record's or the job's paper, so quarter turns do not add up
  // from sheet to sheet. A null record, or one of another type, leaves `gdi` null.
  sheet_paper_ = gdi ? PaperOf(printer_, gdi->record()) : job_paper_;
  if (PrintGetString(params, "MediaOrientation", true) == "Landscape") {
    // The medium turned to the page's way.
    DeviceDescription& d = sheet_paper_;
    std::swap(d.dpi_x, d.dpi_y);
    std::swap(d.physical_width, d.physical_height);
    std::swap(d.printable_width, d.printable_height);
    std::swap(d.offset_x, d.offset_y);
  }
}

Ref<const ValueDict> GdiSession::NextPrintEvent() {
  // The phase test lets the error out once: this call moves to kDone, and the next one goes on to
  // "EndPrinting". A cancel after the job's end reports no error.
  if (cancelled_ && phase_ != Phase::kDone) {
    phase_ = Phase::kDone;
    port_ = nullptr;
    Ref<ValueDict> event = Event("Error", -1);
    PrintPutNumber(*event, "errCodeAsInt", kPrintErrorCancelled);
    PrintPutString(*event, "errorComponent", kPrintComponent);
    PrintPutString(*event, "errorText", kGdiCancelText);
    return event;
  }
  switch (phase_) {
    case Phase::kBeginSheet:
      // When no sheet is left, or there were none to begin with, the break leads to "EndPrinting".
      if (sheet_ >= sheets_) break;
      phase_ = Phase::kDrawSheet;
      return Event("BeginPage", sheet_);
    case Phase::kDrawSheet: {
      // The paper that the sheet's set-up chose, when it differs from the last sheet's.
      if (!SamePaper(device_.description(), sheet_paper_)) {
        Require(device_.ResetPaper(sheet_paper_) > 0, kErrBadParameter);
      }
      // The page opens after the paper is set, as GDI does not allow a device context to be reset
      // while a page is open.
      Require(device_.StartPage() > 0, kErrNoMemory);
      port_ = MakeDevicePagePort(device_);
      // A port over a device context takes its colours as sRGB.
      CalColorSetGDIPortSRGB(port_.get());
      Ref<ValueDict> event = Event("DrawPage", sheet_);
      // The event does not own the port, which the session drops on the next call, so a handler
      // must not keep the pointer. The cast to Port comes before the pointer loses its type
      // because the reader casts it back to Port.
      PrintPutPointer(*event, "targetPort", static_cast<Port*>(port_.get()), nullptr);
      const DeviceDescription& d = device_.description();
      PrintPutDict(*event, "drawingRect",
                   NewPrintRect({0, 0, double(d.physical_width), double(d.physical_height)}));
      phase_ = Phase::kEndSheet;
      return event;
    }
    case Phase::kEndSheet: {
      // The port draws on the open page, so the session lets go of it before the page ends.
      port_ = nullptr;
      phase_ = Phase::kBeginSheet;
      Require(device_.EndPage() > 0, kErrFileWrite);
      // The event carries the number of the sheet just ended, and the count moves on afterwards.
      return Event("EndPage", sheet_++);
    }
    case Phase::kDone:
      break;
  }
  phase_ = Phase::kDone;
  return Event("EndPrinting", -1);
}

// The session keeps a plain reference to the device, so this record, or another owner of the
// device, must outlive it.
std::unique_ptr<DevicePrintJob> GdiRecord::StartJob(int32_t sheets) const {
  return std::make_unique<GdiSession>(*device_, sheets, &record_);
}

Ref<ValueDict> GdiRecord::Dict() const {
  // This paper is already turned for a landscape record: 612 by 792 points upright are given as
  // 792 by 612.
  const DeviceDescription d = paper();
  Ref<ValueDict> media = NewPrintDict();
  PrintPutDict(*media, "PaperRect", NewPrintRect(PaperRectOf(d)));
  PrintPutDict(*media, "ImageableAreaRect", NewPrintRect(ImageableRectOf(d)));
  PrintPutString(*media, "Orientation", record_.landscape ? "Landscape" : "Portrait");
  Ref<ValueDict> dict = NewPrintDict();
  PrintPutDict(*dict, "Media", std::move(media));
  Ref<ValueDict> postscript = NewPrintDict();
  PrintPutString(*postscript, "PrinterDescriptionFile", description_file_);
  PrintPutDict(*dict, "PostScript", std::move(postscript));
  return dict;
}

}  // namespace zolf::print
