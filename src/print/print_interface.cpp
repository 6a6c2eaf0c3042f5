/*
 * Drives a print job through one session: the constructor builds default job and page
 * dictionaries, callers fill them in, BeginPrint hands the job over, and NextPrintEvent then pulls
 * events one by one until "EndPrinting" or "Error". Exporting and direct printing share this path
 * and part where the session is asked for features or started. The feature dictionary is fetched
 * on demand, so ResetJob, GetMediaList and DriverSupportsCollation can each trigger the fetch.
 * Document resources gather in a dictionary of their own and go to the session in batches.
 */
#include "print/print_interface.h"

#include <cmath>
#include <limits>

#include "glyphs/font_encoding.h"
#include "graphics/print/print_stream.h"
#include "print/insertions.h"
#include "print/job_options.h"
#include "runtime/error.h"
#include "zolf/page.h"

namespace zolf::print {

using namespace vexel;

namespace {
constexpr uint32_t kHostCodePage = 1252;
}  // namespace

int32_t NumberToInt32(double number) {
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // The range test is negated so that NaN, which fails both comparisons, enters this branch too.
  // 3e9 becomes 2147483647, while -1.9 passes the test and truncates to -1.
  if (!(number >= kLow && number <= kHigh)) {
    KSAssertFailed(__FILE__, __LINE__,
                   "std::numeric_limits<KSInt32>::min() <= number && "
                   "std::numeric_limits<KSInt32>::max() >= number");
    // Without this line NaN would come back as the maximum, since `number < 0` is false for it.
    if (std::isnan(number)) return 0;
    return number < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(number);
}

PrintInterface::PrintInterface(bool exporting, bool postscript, std::u16string_view name,
                               std::u16string_view for_user)
    : postscript_(exporting || postscript), exporting_(exporting) {
  session_ = PrintSession::New();
  Require(session_, kErrInternal);
  page_ = CreateDefaultPrintPageParams();
  // An export counts as PostScript, so it gets the PostScript defaults whatever `postscript` says.
  job_ = postscript_ ? CreateDefaultPrintJobParams() : CreateDefaultPrintJobParamsNonPS();
  ValueDict& info = *PrintGetDict(*job_, "DocInfo");
  if (!name.empty()) PrintPutUnicode(info, "Name", name);
  PrintPutString(info, "Creator", kPrintCreator);
  if (!for_user.empty()) PrintPutUnicode(info, "ForUser", for_user);
  // The encoding in which the session sets its own lines of text (marks, labels): the host's.
  GXEncoding* encoding = GXEncoding::NewForCodePage(kHostCodePage).Leak();
  // Leak gives up the smart pointer's hold, so the reference travels with the dictionary entry and
  // this callback is what gives it back.
  const PrintPointer::Release release = [](void* held) {
    static_cast<GXEncoding*>(held)->ReleaseRef();
  };
  // The callback dereferences its argument, so a null encoding is stored without one.
  PrintPutPointer(info, "TextlineEncoding", encoding, encoding ? release : nullptr);
  PrintPutPointer(*PrintGetDict(*job_, "PageMarks"), "MarksFont", nullptr, nullptr);
  resources_ = NewPrintDict();
  PrintPutDict(*resources_, "Resources", NewPrintDict());
  PrintPutNumber(PrintEnsureDict(*job_, "ContentInfo"), "UsesImagePaint", 1);
}

const ValueDict& PrintInterface::GetFeatureAvailDict() {
  // An empty answer does not count as cached: the next call asks the session again and replaces
  // the dictionary that an earlier reference pointed to.
  if (features_ && !features_->entries().empty()) return *features_;
  // A printer's record names its description file, which the job did not. A record without the
  // entry raises, as a dictionary read does.
  if (!ppd_path_ && print_record) {
    const Ref<ValueDict> record = print_record->Dict();
    if (!record) RaisePrintValueError(PrintValueError::kNotDict);
    const std::string_view file =
        *PrintGetString(*PrintGetDict(*record, "PostScript"), "PrinterDescriptionFile");
    if (!file.empty()) SetPrinterDescriptionFile(file);
  }
  const std::optional<std::string_view> ppd =
      ppd_path_ ? std::optional<std::string_view>(*ppd_path_) : std::nullopt;
  features_ = exporting_ ? session_->GetExportFeatureAvailDict(ppd)
                         : session_->GetDirectFeatureAvailDict(print_record.get(), ppd);
  // Callers receive a reference, so a null answer has to become an empty dictionary.
  if (!features_) features_ = NewPrintDict();
  return *features_;
}

void PrintInterface::ResetJob(bool exporting, bool postscript,
                              std::optional<std::u16string_view> name) {
  postscript_ = exporting || postscript;
  // Set before GetFeatureAvailDict is called below, which chooses the session call by this flag.
  exporting_ = exporting;
  if (!session_) {
    session_ = PrintSession::New();
    if (!session_) KSAssertFailed(__FILE__, __LINE__, "fSession.IsValid()");
  }
  Require(session_, kErrInternal);
  const double normalized =
      *PrintGetNumber(GetFeatureAvailDict(), "DeviceSupportsNormalizedPostScript");
  // A device that takes normalized PostScript gets the PostScript defaults even when postscript_
  // is false; the flag itself stays false.
  job_ = postscript_ || normalized == 1.0 ? CreateDefaultPrintJobParams()
                                          : CreateDefaultPrintJobParamsNonPS();
  if (name) SetDocumentName(*job_, name);
  PrintPutPointer(*PrintGetDict(*job_, "PageMarks"), "MarksFont", nullptr, nullptr);
  PrintPutDict(*resources_, "Resources", NewPrintDict());
  SetContentInfo(*job_, 1, -1, -1);
}

PrintInterface::~PrintInterface() { SetCurrentPage(nullptr); }

void PrintInterface::SetCurrentPage(PDPage page) {
  // Setting the page already held must do nothing, as the release below would drop a hold still in
  // use. No reference is acquired here, so the caller's hold on `page` passes to the interface.
  if (page == current_page_) return;
  if (current_page_) PDPageRelease(current_page_);
  current_page_ = page;
  if (insertions) insertions->page = page;
}

void PrintInterface::BeginExport(bool encapsulated, KSStm stream) {
  Require(stream, kErrBadParameter);
  SetPrintExport(*job_, encapsulated, true, NewKSStmPrintStream(stream));
}

void PrintInterface::BeginPrint() {
  if (exporting_) {
    session_->BeginPrint(job_,
                         ppd_path_ ? std::optional<std::string_view>(*ppd_path_) : std::nullopt);
  } else {
    session_->BeginPrintPrintRec(
        job_, print_record, ppd_path_ ? std::optional<std::string_view>(*ppd_path_) : std::nullopt);
  }
}

const ValueDict& PrintInterface::NextPrintEvent() {
  Ref<const ValueDict> event = session_->GetNextPrintEvent();
  Require(event && !event->entries().empty(), kErrInternal);
  // After an "Error" the session has ended the job as well, and has no more events.
  const std::string_view id = *PrintGetString(*event, "eventID");
  last_event_kind_ = id == "EndPrinting" || id == "Error" ? 2 : 1;
  // This drops the interface's hold on the previous event, so a reference from an earlier call
  // should not be kept.
  event_ = std::move(event);
  return *event_;
}

void PrintInterface::FinishJob() {
  if (!event_) return;
  while (last_event_kind_ != 2) NextPrintEvent();
  // After an "Error", job_id keeps the value it had.
  if (*PrintGetString(*event_, "eventID") == "EndPrinting") {
    job_id = static_cast<uint32_t>(NumberToInt32(*PrintGetNumber(*event_, "jobID")));
  }
}

void PrintInterface::SetPageParams(Ref<ValueDict> page) {
  // A null or empty `page` leaves the earlier dictionary in place, and that one is sent to the
  // session again.
  if (page && !page->entries().empty()) page_ = std::move(page);
  if (!page_->entries().empty()) session_->SetPrintPageParams(page_);
}

bool PrintInterface::PrintAsBitmap() const { return PrintGetSwitch(*job_, "PrintAsBitmap"); }

bool PrintInterface::DriverSupportsCollation() {
  const ValueDict& features = GetFeatureAvailDict();
  // Called for its raise when the entry is missing; the value is read below, first as an optional
  // number and then as a string.
  PrintGet(features, "DriverSupportsCollation");
  if (const std::optional<double> number =
          PrintGetNumber(features, "DriverSupportsCollation", true))
    return *number == 1;
  return PrintGetString(features, "DriverSupportsCollation") == "true";
}

Ref<ValueDict> PDPrintMakePageOptions(int32_t first, int32_t last, KSFixed width, KSFixed height) {
  Ref<ValueDict> options = NewPrintDict();
  PrintPutNumber(*options, "PageBeginRange", first);
  PrintPutNumber(*options, "PageEndRange", last);
  // KSFixed carries 16 fractional bits, so the shift drops the fraction: 612.5 points, stored as
  // 40140800, gives 612.
  PrintPutNumber(*options, "PageWidth", width >> 16);
  PrintPutNumber(*options, "PageHeight", height >> 16);
  return options;
}

const ValueArray& PrintInterface::GetMediaList() {
  return *PrintGetArray(GetFeatureAvailDict(), "MediaList");
}

ValueDict& PrintInterface::gathered_resources() { return *PrintGetDict(*resources_, "Resources"); }

void PrintInterface::RegisterGatheredResources() {
  if (gathered_resources().entries().empty()) return;
  session_->RegisterResources(*resources_);
  // The inner dictionary is replaced rather than emptied, so later gathering does not write into
  // the one just registered.
  PrintPutDict(*resources_, "Resources", NewPrintDict());
}

}  // namespace zolf::print
