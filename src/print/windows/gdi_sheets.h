// The sheets of a GDI job: where each page stands on its paper, how it is drawn there (as a
// bitmap, through a flattening port, or straight onto the device's page), the tiles of a job that
// tiles its pages, and the printing of the job's document through its session's events.
#pragma once

#include "document/pages/page.h"
#include "graphics/model/value.h"
#include "graphics/print/print_progress.h"
#include "print/tiles.h"
#include "print/windows/gdi_record.h"
#include "print/windows/gdi_session.h"
#include "print/windows/printer_state.h"
#include "print/windows/run_job.h"
#include "runtime/containers.h"
#include "zolf/page.h"
#include "zolf/print.h"

namespace zolf::print {

// The page dictionary that every sheet starts from.
Ref<vexel::ValueDict> DefaultPageParams();

// What the GDI job's handler answers the session's events with.
struct GdiJobClient {
  const PDPrintSettings& settings;
  WinPrinterState& s;
  Vector<int32_t> pages;  // of one copy, in print order
  PDOCContext layers = nullptr;
  bool as_bitmap = false;
  int32_t bitmap_dpi = kLowQualityDpi;
  bool gray = false;  // the printer's colour family is gray
  SmartPDPage page;   // of the sheet being printed
  WinPrintInterface iface;
  bool driver_collates = false;        // the printer's driver collates the copies that it makes
  Ref<const GdiRecord> record;         // the job's print record, while the job prints
  Ref<const GdiRecord> sheet_record;   // of the sheet being printed, when a client changed it
  vexel::DeviceDescription printer{};  // the printer's paper when the job began
  vexel::PrintSession* session = nullptr;
  Ref<vexel::ValueDict> page_params = DefaultPageParams();  // of the sheet being set up
  bool overprint = false;                                   // the sheet simulates overprinting
  vexel::PrintProgressClient* progress = nullptr;           // the job's, while its session runs

  Vector<TileSheet> tiles;          // of one copy, when the job tiles its pages
  const TileSheet* tile = nullptr;  // of the sheet being printed, when it is a tile
  bool last_of_page = true;         // the sheet is the page's last

  // The page of the event's sheet; its tile, when the job tiles.
  int32_t PageOf(const vexel::ValueDict& event) {
    const int32_t n = NumberToInt32(*vexel::PrintGetNumber(event, "pageNumber"));
    if (tiles.empty()) {
      const auto count = static_cast<int32_t>(pages.size());
      Require(n >= 0 && count > 0, kErrInternal);
      return pages[size_t(n % count)];
    }
    Require(n >= 0, kErrInternal);
    const size_t at = size_t(n) % tiles.size();
    const TileSheet& sheet = tiles[at];
    tile = sheet.tiled ? &sheet : nullptr;
    last_of_page = at + 1 == tiles.size() || tiles[at + 1].list_sheet != sheet.list_sheet;
    return pages[size_t(sheet.list_sheet)];
  }

  // A tile's part of the paper to the paper's pixels: its sheet's space stands on the printable
  // area, y up.
  vexel::Matrix TileToPaper() const {
    const PrinterCapabilities& c = s.caps;
    return {c.pixels_per_point_x,
            0,
            0,
            -c.pixels_per_point_y,
            double(c.offset_x),
            c.offset_y + tile->height * c.pixels_per_point_y};
  }

  // The sheet's page parameters: a record made anew when a client changes the device mode for
  // the sheet, handed to the session with the page dictionary.
  void SetPageParams(bool per_page) {
    const GdiPrintRecord* changed = iface.PageRecord(per_page);
    sheet_record =
        changed ? MakeRef<GdiRecord>(record->device(), *changed, driver_collates) : nullptr;
    session->SetPrintPageParams(page_params, sheet_record.get());
  }
};

// Prints the document of a GDI job as its print interface describes it: the session's events
// answered until it ends printing, the library's copies collated. A failure is logged in the
// document's log before it is raised.
void PrintGdiDocument(const ZolfPrintDocParams& p, WinPrinterState& s, GdiJobClient& job,
                      const WinJob& described);

}  // namespace zolf::print
