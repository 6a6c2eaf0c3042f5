// The graphics library's print session: it takes a job dictionary, writes the job's PostScript
// (or drives a device port) sheet by sheet, and tells its caller what to do next by events.
//
// The caller's loop:
//   session->BeginPrint(job, ppd);
//   for (;;) {
//     event = session->GetNextPrintEvent();
//     "BeginPage":   describe the sheet, then SetPrintPageParams(page dictionary)
//     "DrawPage":    draw the sheet's pages into the event's "targetPort" (a PrintPort*)
//     "EndPhysicalPage", "EndPage": bookkeeping
//     "Error":       "errCodeAsInt", "errorComponent", "errorText"; the job has ended
//     "EndPrinting": the job has ended ("jobID")
//   }
//
// What the session reads of the job dictionary:
//   "PostScript" "Export" {"ExportFormat" "PS" | "EPS" | "PPDDependentPS",
//                          "ExportStream" a pointer to a PrintStream}
//   "PostScript" "PSLevel" 2 or 3, or "Level2", "Level2WithDEFG" or "Level3", "BinaryOutput",
//                "ImageCompression", "JPEG2000MaxDPI", "SmoothShade" {"Resolution"},
//                "InsertProcs" [{"Proc" PrintInsertProc, "Name", "ClientData"}],
//                "OPIHandler" {"Proc" PrintOpiProc, "ClientData"}, "PPDFeatures" [{"MainKeyword",
//                "OptionKeyword"}] (also under "Export"), "UseDIC"
//   "Font" "DownloadMode" a dictionary ({"TrueTypeAsType42"...}) or the string "None"
//   "LogicalPages" "PageCount"; "MediaControl" "CopyCount"
//   "DocInfo" "Name", "Creator", "ForUser"; "Metadata"
// and of each page dictionary: "Media" {"Width", "Height"}, "PageRect", "ContentRect",
// "Orientation", "PageLabel", "ClipPage", "Color" {"ColorConvertOptions" a PrintColorOptions*,
// "DestinationColorSpace" a ColorSpace*}.
//
// "DrawPage" gives "pageNumber", "targetPort" and "devicePort" (the same PrintPort*),
// "drawingRect" (the sheet in a space whose y runs down from the top of the media, in points),
// "drawingMatrix" (six numbers: the port's user space is the sheet's, points with y up from its
// lower left corner), "tileOffset", "ImageableAreaRect" and "PaperRect".
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graphics/print/postscript_port.h"
#include "graphics/print/print_record.h"
#include "graphics/print/print_values.h"

namespace zolf::vexel {

// Insertion points of the output, as insertion procedures are told them. `end` is 0 at the
// start of a section and 1 at its end.
enum PrintInsertPoint : int32_t {
  kPrintInsertEndComments = 2,   // before %%EndComments (end 1)
  kPrintInsertProlog = 3,        // after %%BeginProlog (0), before %%EndProlog (1)
  kPrintInsertSetup = 4,         // after %%BeginSetup (0), before %%EndSetup (1)
  kPrintInsertTrailer = 5,       // after %%Trailer (0), before %%EOF (1)
  kPrintInsertPageSetup = 6,     // after %%BeginPageSetup (0), before %%EndPageSetup (1)
  kPrintInsertPageStart = 7,     // before the page's content (0)
  kPrintInsertPageContent = 9,   // after the page's content (0)
  kPrintInsertPageEnd = 10,      // before showpage (1)
  kPrintInsertPageTrailer = 11,  // after %%PageTrailer (0), at the page's end (1)
};

// Called at each insertion point with the output as text and as binary stream (the same stream
// here); answers whether it wrote anything.
using PrintInsertProc = bool (*)(int32_t point, void* unused, int32_t end, PrintStream* text,
                                 PrintStream* binary, void* client_data);

// Error components and the codes of a user's cancel.
inline constexpr std::string_view kPrintComponent = "VexelPrint";
inline constexpr int32_t kPrintErrorCancelled = 5;

class PrintSession : public RefCounted {
 public:
  static Ref<PrintSession> New();

  // Starts the job; a missing or unusable export stream raises kErrBadParameter, and a job
  // dictionary without "PostScript" raises the dictionaries' kDictGet.
  virtual void BeginPrint(Ref<ValueDict> job, std::optional<std::string_view> ppd_path) = 0;
  // Starts the job on the device of a platform print record, of "LogicalPages" "PageCount" sheets
  // times "MediaControl" "CopyCount", or one copy's when "PreferDeviceCollation" has the device
  // make the copies; the events are the device's. Without a record, or when a job has begun,
  // raises kErrBadParameter.
  virtual void BeginPrintPrintRec(Ref<ValueDict> job, Ref<const PrintRecord> print_record,
                                  std::optional<std::string_view> ppd_path) = 0;
  // The next event; after "EndPrinting" or "Error", null.
  virtual Ref<const ValueDict> GetNextPrintEvent() = 0;
  // The sheet announced by the last "BeginPage". Raises kErrBadParameter at any other time. A
  // device's sheet takes the paper of `sheet_record` when one is given.
  virtual void SetPrintPageParams(Ref<ValueDict> page,
                                  const PrintRecord* sheet_record = nullptr) = 0;
  // The "Resources" of `holder` ("ResourceList": category to array of entries, each with its
  // object and "Scope") are downloaded: before the first sheet, in the job's set-up; else in the
  // coming sheet's set-up, outside its save, so that the rest of the job has them too. A "Never"
  // font is the printer's, found by its name. What is not registered is written where it is used.
  // Raises kErrBadParameter before BeginPrint.
  virtual void RegisterResources(const ValueDict& holder) = 0;
  // Where the caller's own text goes now: into the job's set-up before the first sheet, into the
  // coming sheet's set-up between sheets, else where the output stands. Valid after BeginPrint.
  virtual PrintStream& CallerOutput() = 0;
  // Asks the session to end the job with a cancel "Error" event at the next call.
  virtual void Cancel() = 0;

  // "DeviceSupportsNormalizedPostScript", "DriverSupportsCollation", "MediaList" and "PostScript"
  // {"SupportsCustomMediaSizes"} of an export, with a PPD's media when a path is given.
  virtual Ref<ValueDict> GetExportFeatureAvailDict(std::optional<std::string_view> ppd_path) = 0;
  // For a platform printer: "DeviceSupportsNormalizedPostScript" 0, "DriverSupportsCollation" as
  // the record says, "MediaList" (a PPD's media when a path is given, else the record's paper) and
  // "PostScript" {"SupportsCustomMediaSizes" 0}. Without a record, raises kErrBadParameter.
  virtual Ref<ValueDict> GetDirectFeatureAvailDict(const PrintRecord* print_record,
                                                   std::optional<std::string_view> ppd_path) = 0;
  // The printer descriptions that the session can use: every ".ppd" file of `folders`, the
  // folders in order and each one's files by name, as the file's path to {"ModelName",
  // "NickName"} where the file gives them. A file that cannot be read is passed over.
  virtual Ref<ValueDict> GetAvailablePPDFiles2(std::span<const String> folders) = 0;
};

// The factory defaults. Every sub-dictionary that print code reads strictly is there.
Ref<ValueDict> CreateDefaultPrintJobParams();
Ref<ValueDict> CreateDefaultPrintJobParamsNonPS();
Ref<ValueDict> CreateDefaultPrintPageParams();

// Puts "PostScript" "Export" {"ExportFormat", "ExportStream"} into the job: "PPDDependentPS"
// unless `device_independent`, else "EPS" or "PS". Raises kDictGet without "PostScript".
void SetPrintExport(ValueDict& job, bool encapsulated, bool device_independent,
                    Ref<PrintStream> stream);

// How the session maps a sheet's page onto the output for a job and page dictionary: "PageMapping"
// {"PSMappingMatrix" [a b c d e f]}, from the page's space (points) to the sheet's.
class PrintInfo final : public RefCounted {
 public:
  static Ref<PrintInfo> New(Ref<const ValueDict> job, Ref<const ValueDict> page);
  Ref<ValueDict> Info(const Rect& paper, const Rect& imageable) const;

 private:
  PrintInfo(Ref<const ValueDict> job, Ref<const ValueDict> page)
      : job_(std::move(job)), page_(std::move(page)) {}
  Ref<const ValueDict> job_, page_;
};

}  // namespace zolf::vexel
