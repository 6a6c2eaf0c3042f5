// The print interface: the one object through which a job prints. It owns a print session of the
// graphics library and the job and page dictionaries that describe the job in the session's terms,
// starts the print, hands out the session's events and answers them.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "graphics/print/print_color.h"
#include "graphics/print/print_session.h"
#include "print/tiles.h"
#include "zolf/print.h"

namespace zolf::print {

class Insertions;
class PageList;
struct Controller;

// The "Creator" of every job's document information.
inline constexpr std::string_view kPrintCreator = "Zolf 16.0.0";

class PrintInterface {
 public:
  // `exporting`: the output goes through the session into a stream; `postscript`: the job makes
  // PostScript. Raises kErrInternal when no session can be made.
  PrintInterface(bool exporting, bool postscript, std::u16string_view name,
                 std::u16string_view for_user);
  ~PrintInterface();
  PrintInterface(const PrintInterface&) = delete;
  PrintInterface& operator=(const PrintInterface&) = delete;

  vexel::ValueDict& job() { return *job_; }
  const vexel::ValueDict& job() const { return *job_; }
  vexel::ValueDict& page() { return *page_; }
  vexel::PrintSession& session() { return *session_; }
  bool postscript() const { return postscript_; }
  bool exporting() const { return exporting_; }

  // The job's output: PostScript, or EPS when `encapsulated`, into `stream`.
  void BeginExport(bool encapsulated, KSStm stream);
  // The printer description (PPD) file the session reads the job's features from; a new one
  // empties the cached feature dictionary.
  void SetPrinterDescriptionFile(std::string_view path) {
    ppd_path_ = String(path);
    features_ = nullptr;
  }
  bool HasPrinterDescriptionFile() const { return ppd_path_.has_value(); }
  // What the printer or the export supports, asked of the session once and cached.
  const vexel::ValueDict& GetFeatureAvailDict();
  // Whether the printer's driver collates copies itself: the feature dictionary's number 1 or
  // string "true". Raises when the dictionary does not say.
  bool DriverSupportsCollation();
  // The printer's media, as the feature dictionary lists them. Raises when it lists none.
  const vexel::ValueArray& GetMediaList();
  // Prepares the interface for a new job: the kind of output, a fresh default job dictionary
  // (the PostScript one when the job or the device speaks PostScript) with the job's name when
  // given, and an empty gathering of resources. Raises when the feature dictionary cannot be had
  // or does not say whether the device takes normalised PostScript.
  void ResetJob(bool exporting, bool postscript, std::optional<std::u16string_view> name);
  void BeginPrint();
  // The session's next event, which becomes the current one. Raises kErrInternal for none.
  const vexel::ValueDict& NextPrintEvent();
  // Reads events up to the end of the job and keeps the "jobID" of its "EndPrinting".
  void FinishJob();
  bool ended() const { return last_event_kind_ == 2; }
  // Answers one event (see events.cpp).
  void HandleEvent(const vexel::ValueDict& event, PageList& list, Controller* controller);
  // `page` replaces the page dictionary when it has entries; a page dictionary with entries goes
  // to the session.
  void SetPageParams(Ref<vexel::ValueDict> page);
  // Whether the job dictionary asks for printing as pixels.
  bool PrintAsBitmap() const;
  // Makes `page` the current page, releasing the one before.
  void SetCurrentPage(PDPage page);
  PDPage current_page() const { return current_page_; }
  // Registers the gathered document resources with the session and starts a new gathering.
  void RegisterGatheredResources();
  vexel::ValueDict& gathered_resources();

  // The job's colour conversion (see color_management.h): the options every sheet receives, and
  // the destination space, none until colour management is set up.
  Ref<vexel::PrintColorOptions> color_options = MakeRef<vexel::PrintColorOptions>();
  Ref<const vexel::ColorSpace> destination;
  // The platform printer's record, which a job that does not export prints through; set by the
  // printer's own interface.
  Ref<const vexel::PrintRecord> print_record;
  PDPrintParams* client_params = nullptr;
  uint32_t sheet_total = 0;
  // The pages whose last sheet the session has ended, copies counted.
  uint32_t pages_printed = 0;
  uint32_t job_id = 0;
  uint32_t state = 0;  // 1 once a "BeginPage" was answered
  bool pages_uniform_size = true;
  bool pages_contiguous = true;
  int32_t transparency_flags = -1;
  std::unique_ptr<Insertions> insertions;
  // The sheets of a tiled job, one for each tile; empty when the job tiles no page.
  Vector<TileSheet> tiles;
  // The sheet of the page list that the session's sheet prints; further copies repeat the sheets
  // or the tiles.
  int32_t ListSheet(int32_t sheet) const {
    if (sheet < 0) return sheet;
    // Each further copy prints the list's sheets again.
    if (tiles.empty()) return sheet_total > 0 ? sheet % static_cast<int32_t>(sheet_total) : sheet;
    return tiles[static_cast<size_t>(sheet) % tiles.size()].list_sheet;
  }
  bool EndsPage(int32_t sheet) const {
    if (tiles.empty() || sheet < 0) return true;
    const size_t at = static_cast<size_t>(sheet) % tiles.size();
    return at + 1 == tiles.size() || tiles[at + 1].page != tiles[at].page;
  }
  const TileSheet* TileOf(int32_t sheet) const {
    if (tiles.empty() || sheet < 0) return nullptr;
    const TileSheet& tile = tiles[static_cast<size_t>(sheet) % tiles.size()];
    return tile.tiled ? &tile : nullptr;
  }

 private:
  void HandleBeginPage(const vexel::ValueDict& event, PageList& list, Controller* controller);
  void HandleDrawPage(const vexel::ValueDict& event, PageList& list, Controller* controller);
  void HandleError(const vexel::ValueDict& event, Controller* controller);

  Ref<vexel::ValueDict> job_;
  Ref<vexel::ValueDict> page_;
  Ref<vexel::ValueDict> resources_;
  Ref<const vexel::ValueDict> event_;
  Ref<vexel::ValueDict> features_;
  Ref<vexel::PrintSession> session_;
  std::optional<String> ppd_path_;
  PDPage current_page_ = nullptr;
  bool postscript_;
  bool exporting_;
  uint32_t last_event_kind_ = 0;  // 1 any event, 2 "EndPrinting" or "Error"
  int32_t sheet_ = -1;            // the session's sheet being printed, copies counted
};

// A dictionary number as a 32-bit integer: truncated, saturated and asserted when out of range.
int32_t NumberToInt32(double number);

// The page options of a printer that takes PDF: the pages from `first` to `last` and the page's
// size in whole points.
Ref<vexel::ValueDict> PDPrintMakePageOptions(int32_t first, int32_t last, KSFixed width,
                                             KSFixed height);

}  // namespace zolf::print
