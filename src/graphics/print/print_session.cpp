#include "graphics/print/print_session.h"

#include <cmath>

#include "graphics/print/ppd_file.h"
#include "graphics/print/ps_writer.h"
#include "runtime/error.h"
#include "runtime/format_names.h"

namespace zolf::vexel {
namespace {

constexpr double kDefaultWidth = 612, kDefaultHeight = 792;

struct InsertEntry {
  PrintInsertProc proc = nullptr;
  void* client_data = nullptr;
};

// Text for a comment line: what is not printable ASCII could end the line and start PostScript of
// the text's choosing, so it becomes "?".
constexpr size_t kMaxCommentText = 200;

String CommentText(std::u16string_view text) {
  String result;
  for (const char16_t unit : text.substr(0, kMaxCommentText)) {
    result.push_back(unit >= 32 && unit < 127 ? char(unit) : '?');
  }
  return result;
}

String CommentText(std::string_view text) {
  String result;
  for (const char c : text.substr(0, kMaxCommentText))
    result.push_back(c >= 32 && c < 127 ? c : '?');
  return result;
}

String Utf16ToAscii(const PrintUnicode* text) { return text ? CommentText(text->text) : String(); }

int LevelOf(const ValueDict& postscript) {
  const Value* value = postscript.Find("PSLevel");
  if (!value) return 3;
  if (const double* number = std::get_if<double>(value)) return *number < 3 ? 2 : 3;
  if (const String* text = std::get_if<String>(value)) {
    return text->starts_with("Level2") ? 2 : 3;
  }
  return 3;
}

class PostScriptSession final : public PrintSession {
 public:
  void BeginPrint(Ref<ValueDict> job, std::optional<std::string_view> ppd_path) override {
    Require(job && phase_ == Phase::kIdle, kErrBadParameter);
    if (ppd_path) ppd_ = PpdFile::Read(*ppd_path);
    ValueDict& postscript = *PrintGetDict(*job, "PostScript");
    ValueDict* export_dict = PrintGetDict(postscript, "Export", true);
    Require(export_dict != nullptr, kErrBadParameter);
    auto* stream = static_cast<PrintStream*>(PrintGetPointer(*export_dict, "ExportStream"));
    Require(stream && stream->IsValid(), kErrBadParameter);
    const std::string_view format =
        PrintGetString(*export_dict, "ExportFormat", true).value_or("PS");
    eps_ = format == "EPS";

    PostScriptOptions options;
    options.level = LevelOf(postscript);
    options.binary = PrintGetSwitch(postscript, "BinaryOutput");
    const std::optional<std::string_view> compression =
        PrintGetString(postscript, "ImageCompression", true);
    options.compress = !compression || *compression != "CompressionNone";
    if (const ValueDict* smooth = PrintGetDict(postscript, "SmoothShade", true)) {
      options.gradient_resolution = PrintGetNumber(*smooth, "Resolution", true).value_or(150);
    }
    if (const ValueDict* opi = PrintGetDict(postscript, "OPIHandler", true)) {
      options.opi_proc = reinterpret_cast<PrintOpiProc>(PrintGetPointer(*opi, "Proc", true));
      options.opi_client = PrintGetPointer(*opi, "ClientData", true);
    }
    if (const ValueArray* inserts = PrintGetArray(postscript, "InsertProcs", true)) {
      for (const Value& item : inserts->items) {
        const auto* entry = std::get_if<Ref<const ValueDict>>(&item);
        if (!entry) continue;
        InsertEntry insert{
            reinterpret_cast<PrintInsertProc>(PrintGetPointer(**entry, "Proc", true)),
            PrintGetPointer(**entry, "ClientData", true)};
        if (insert.proc) inserts_.push_back(insert);
      }
    }
    if (const ValueDict* font = PrintGetDict(*job, "Font", true)) {
      const std::optional<std::string_view> none = PrintGetString(*font, "DownloadMode", true);
      options.download_fonts = !none || *none != "None";
      if (const ValueDict* mode = none ? nullptr : PrintGetDict(*font, "DownloadMode", true)) {
        options.truetype_as_type42 = PrintGetSwitch(*mode, "TrueTypeAsType42", true);
      }
    }
    options.jpx_max_dpi =
        std::max(0.0, PrintGetNumber(postscript, "JPEG2000MaxDPI", true).value_or(0));
    if (const ValueDict* color = PrintGetDict(*job, "Color", true)) {
      options.keep_spots = PrintGetNumber(*color, "SpotsToProcess", true).value_or(0) == 0;
      if (const ValueArray* inks = PrintGetArray(*color, "InkList", true)) {
        for (const Value& item : inks->items) {
          const auto* ink = std::get_if<Ref<const ValueDict>>(&item);
          if (!ink || !PrintGetSwitch(**ink, "ConvertToProcess", true)) continue;
          if (const std::optional<std::string_view> name = PrintGetString(**ink, "Name", true)) {
            options.process_inks.emplace_back(*name);
          }
        }
      }
    }
    features_ = PrintGetArray(*export_dict, "PPDFeatures", true);
    if (!features_) features_ = PrintGetArray(postscript, "PPDFeatures", true);

    double pages = 0, copies = 1;
    if (const ValueDict* logical = PrintGetDict(*job, "LogicalPages", true)) {
      pages = PrintGetNumber(*logical, "PageCount", true).value_or(0);
    }
    if (const ValueDict* media = PrintGetDict(*job, "MediaControl", true)) {
      copies = std::max(1.0, PrintGetNumber(*media, "CopyCount", true).value_or(1));
    }
    sheets_ = static_cast<int>(std::clamp(pages * copies, 0.0, 1e7));
    if (eps_) sheets_ = std::min(sheets_, 1);

    if (const ValueDict* info = PrintGetDict(*job, "DocInfo", true)) {
      title_ = Utf16ToAscii(PrintGetUnicode(*info, "Name", true));
      creator_ = CommentText(PrintGetString(*info, "Creator", true).value_or(""));
      for_user_ = Utf16ToAscii(PrintGetUnicode(*info, "ForUser", true));
    }
    level_ = options.level;
    binary_ = options.binary;
    job_ = std::move(job);
    port_ = PostScriptPort::New(Ref<PrintStream>(stream), options);
    session_stream_ = MakeRef<PortOutputStream>(*port_);
    phase_ = Phase::kStarted;
  }

  void BeginPrintPrintRec(Ref<ValueDict>, const void*, std::optional<std::string_view>) override {
    Raise(kErrUnfilledSelector);
  }

  Ref<const ValueDict> GetNextPrintEvent() override {
    if (phase_ == Phase::kIdle || phase_ == Phase::kDone) return nullptr;
    if (cancelled_) {
      phase_ = Phase::kDone;
      Ref<ValueDict> event = Event("Error");
      PrintPutNumber(*event, "errCodeAsInt", kPrintErrorCancelled);
      PrintPutString(*event, "errorComponent", kPrintComponent);
      PrintPutString(*event, "errorText", "The job was cancelled.");
      return event;
    }
    switch (phase_) {
      case Phase::kStarted:
        if (sheets_ == 0) return Finish();
        return BeginSheet();
      case Phase::kAwaitPageParams:
        return DrawSheet();
      case Phase::kDrawing:
        EndSheet();
        phase_ = Phase::kPhysicalEnded;
        return Event("EndPhysicalPage");
      case Phase::kPhysicalEnded:
        phase_ = Phase::kPageEnded;
        return Event("EndPage");
      case Phase::kPageEnded:
        if (++sheet_ < sheets_) return BeginSheet();
        return Finish();
      default:
        return nullptr;
    }
  }

  void SetPrintPageParams(Ref<ValueDict> page) override {
    Require(page && phase_ == Phase::kAwaitPageParams, kErrBadParameter);
    page_ = std::move(page);
  }

  void RegisterResources(const ValueDict& holder) override {
    // Fonts go out as pages first use them, so what the caller gathers needs no download here.
    if (const ValueDict* resources = PrintGetDict(holder, "Resources", true)) {
      registered_ += resources->entries().size();
    }
  }

  void Cancel() override { cancelled_ = true; }

  Ref<ValueDict> GetExportFeatureAvailDict(std::optional<std::string_view> ppd_path) override {
    Ref<ValueDict> features = NewPrintDict();
    PrintPutNumber(*features, "DeviceSupportsNormalizedPostScript", 1);
    PrintPutNumber(*features, "DriverSupportsCollation", 0);
    const std::optional<PpdFile> ppd = ppd_path ? PpdFile::Read(*ppd_path) : std::nullopt;
    PrintPutArray(*features, "MediaList", ppd ? ppd->MediaList() : NewPrintArray());
    PrintPutNumber(PrintEnsureDict(*features, "PostScript"), "SupportsCustomMediaSizes", 1);
    return features;
  }

  Ref<ValueDict> GetDirectFeatureAvailDict(const void*, std::optional<std::string_view>) override {
    Raise(kErrUnfilledSelector);
  }

 private:
  enum class Phase {
    kIdle,
    kStarted,
    kAwaitPageParams,
    kDrawing,
    kPhysicalEnded,
    kPageEnded,
    kDone
  };

  Ref<ValueDict> Event(std::string_view id) {
    Ref<ValueDict> event = NewPrintDict();
    PrintPutString(*event, "eventID", id);
    return event;
  }

  void Insert(PrintInsertPoint point, int32_t end) {
    for (const InsertEntry& entry : inserts_) {
      entry.proc(point, nullptr, end, session_stream_.get(), session_stream_.get(),
                 entry.client_data);
    }
  }

  void Line(std::string_view text) { port_->WriteRaw(text); }

  void CheckOutput() {
    port_->FlushOutput();
    if (port_->failed()) {
      phase_ = Phase::kDone;
      Raise(kErrCosWrite);
    }
  }

  // The size of the sheet's media, from the page dictionary.
  std::pair<double, double> MediaSize() const {
    double width = kDefaultWidth, height = kDefaultHeight;
    if (const ValueDict* media = page_ ? PrintGetDict(*page_, "Media", true) : nullptr) {
      width = PrintGetNumber(*media, "Width", true).value_or(width);
      height = PrintGetNumber(*media, "Height", true).value_or(height);
      if (PrintGetSwitch(*media, "Transverse")) std::swap(width, height);
    }
    if (!(width > 0) || !(height > 0)) return {kDefaultWidth, kDefaultHeight};
    return {width, height};
  }

  void WriteHeader() {
    if (header_written_) return;
    header_written_ = true;
    const auto [width, height] = MediaSize();
    PsWriter w;
    w << (eps_ ? format_names::kDscEpsHeader : format_names::kDscHeader) << '\n';
    w << "%%Creator: " << (creator_.empty() ? std::string_view("Zolf") : creator_) << '\n';
    if (!title_.empty()) w << "%%Title: " << title_ << '\n';
    if (!for_user_.empty()) w << "%%For: " << for_user_ << '\n';
    w << "%%LanguageLevel: " << (level_ >= 3 ? "3" : "2") << '\n';
    w << "%%DocumentData: " << (binary_ ? "Binary" : "Clean7Bit") << '\n';
    if (eps_) {
      w << "%%BoundingBox: 0 0 ";
      w.Int(static_cast<int64_t>(std::ceil(width - 1e-3)));
      w.Int(static_cast<int64_t>(std::ceil(height - 1e-3))).EndLine() << "%%HiResBoundingBox: 0 0 ";
      w.Number(width, 4).Number(height, 4).EndLine();
    } else {
      w << "%%BoundingBox: (atend)\n%%DocumentMedia: Sheet ";
      w.Number(width, 2).Number(height, 2) << "0 () ()\n";
    }
    w << "%%Pages: ";
    w.Int(sheets_).EndLine() << "%%DocumentSuppliedResources: (atend)\n";
    Line(w.text());
    Insert(kPrintInsertEndComments, 1);
    Line("%%EndComments\n%%BeginProlog\n");
    Insert(kPrintInsertProlog, 0);
    port_->WriteProlog();
    Insert(kPrintInsertProlog, 1);
    Line("%%EndProlog\n%%BeginSetup\n");
    Insert(kPrintInsertSetup, 0);
    if (features_ && !eps_) {
      for (const Value& item : features_->items) {
        const auto* feature = std::get_if<Ref<const ValueDict>>(&item);
        if (!feature) continue;
        const auto key = PrintGetString(**feature, "MainKeyword", true);
        const auto option = PrintGetString(**feature, "OptionKeyword", true);
        if (!key || !option) continue;
        // The printer description's code for the option, which a printer that lacks it skips.
        const std::optional<String> code = ppd_ ? ppd_->Invocation(*key, *option) : std::nullopt;
        PsWriter f;
        f << "[{\n%%BeginFeature: *" << CommentText(*key) << ' ' << CommentText(*option) << '\n';
        if (code) f << *code << '\n';
        f << "%%EndFeature\n} stopped cleartomark\n";
        Line(f.text());
      }
    }
    Insert(kPrintInsertSetup, 1);
    Line("%%EndSetup\n");
  }

  Ref<const ValueDict> BeginSheet() {
    page_ = nullptr;
    phase_ = Phase::kAwaitPageParams;
    Ref<ValueDict> event = Event("BeginPage");
    PrintPutNumber(*event, "pageNumber", sheet_);
    return event;
  }

  Ref<const ValueDict> DrawSheet() {
    WriteHeader();
    const auto [width, height] = MediaSize();
    PsWriter w;
    w << "%%Page: ";
    const std::optional<std::string_view> label =
        page_ ? PrintGetString(*page_, "PageLabel", true) : std::nullopt;
    const auto plain = [](char c) { return c > 32 && c < 127 && c != '(' && c != ')'; };
    if (label && !label->empty() && label->size() <= kMaxCommentText &&
        std::all_of(label->begin(), label->end(), plain)) {
      w << *label << ' ';
    } else {
      w.Int(sheet_ + 1);
    }
    w.Int(sheet_ + 1).EndLine() << "%%PageBoundingBox: 0 0 ";
    w.Int(static_cast<int64_t>(std::ceil(width - 1e-3)));
    w.Int(static_cast<int64_t>(std::ceil(height - 1e-3))).EndLine() << "%%BeginPageSetup\n";
    Line(w.text());
    bounds_.Include({0, 0});
    bounds_.Include({width, height});
    Insert(kPrintInsertPageSetup, 0);
    Line("userdict /ZolfPageSave save put\n");
    Insert(kPrintInsertPageSetup, 1);
    Line("%%EndPageSetup\n");
    port_->BeginPageContent({0, 0, width, height});
    port_->SetMatrix({});
    Insert(kPrintInsertPageStart, 0);
    const bool clip = !page_ || PrintGetSwitch(*page_, "ClipPage", true);
    if (clip) {
      PsWriter c;
      c << "0 0 ";
      c.Number(width, 3).Number(height, 3) << "re W n\n";
      port_->WriteRaw(c.text());
    }
    phase_ = Phase::kDrawing;

    Ref<ValueDict> event = Event("DrawPage");
    PrintPutNumber(*event, "pageNumber", sheet_);
    PrintPutPointer(*event, "targetPort", static_cast<PrintPort*>(port_.get()), nullptr);
    PrintPutPointer(*event, "devicePort", static_cast<PrintPort*>(port_.get()), nullptr);
    const vexel::Rect sheet{0, 0, width, height};
    PrintPutDict(*event, "drawingRect", NewPrintRect(sheet));
    PrintPutDict(*event, "ImageableAreaRect", NewPrintRect(sheet));
    PrintPutDict(*event, "PaperRect", NewPrintRect(sheet));
    Ref<ValueArray> matrix = NewPrintArray();
    matrix->items = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    event->Set("drawingMatrix", Ref<const ValueArray>(matrix));
    Ref<ValueArray> offset = NewPrintArray();
    offset->items = {0.0, 0.0};
    event->Set("tileOffset", Ref<const ValueArray>(offset));
    return event;
  }

  void EndSheet() {
    port_->EndGroupsDownTo(0);
    while (port_->save_depth() > 0) port_->GRestore();
    Insert(kPrintInsertPageContent, 0);
    port_->EndPageContent();
    Insert(kPrintInsertPageEnd, 1);
    Line("userdict /ZolfPageSave get restore showpage\n%%PageTrailer\n");
    Insert(kPrintInsertPageTrailer, 0);
    Insert(kPrintInsertPageTrailer, 1);
    CheckOutput();
  }

  Ref<const ValueDict> Finish() {
    WriteHeader();
    Line("%%Trailer\n");
    Insert(kPrintInsertTrailer, 0);
    PsWriter w;
    if (!eps_) {
      const vexel::Rect box = bounds_.IsNothing() ? vexel::Rect{0, 0, 0, 0} : bounds_;
      w << "%%BoundingBox: ";
      w.Int(static_cast<int64_t>(std::floor(box.x0))).Int(static_cast<int64_t>(std::floor(box.y0)));
      w.Int(static_cast<int64_t>(std::ceil(box.x1 - 1e-3)));
      w.Int(static_cast<int64_t>(std::ceil(box.y1 - 1e-3))).EndLine();
    }
    const Vector<String> fonts = port_->SuppliedFonts();
    w << "%%DocumentSuppliedResources: procset ZolfProcs 1.0 0\n";
    for (const String& font : fonts) w << "%%+ font " << font << '\n';
    Line(w.text());
    Insert(kPrintInsertTrailer, 1);
    Line("%%EOF\n");
    CheckOutput();
    phase_ = Phase::kDone;
    Ref<ValueDict> event = Event("EndPrinting");
    PrintPutNumber(*event, "jobID", 1);
    return event;
  }

  Phase phase_ = Phase::kIdle;
  Ref<ValueDict> job_, page_;
  Ref<PostScriptPort> port_;
  Ref<PrintStream> session_stream_;
  Vector<InsertEntry> inserts_;
  const ValueArray* features_ = nullptr;
  std::optional<PpdFile> ppd_;
  String title_, creator_, for_user_;
  int sheets_ = 0, sheet_ = 0, level_ = 3;
  bool eps_ = false, binary_ = false, header_written_ = false, cancelled_ = false;
  size_t registered_ = 0;
  vexel::Rect bounds_ = vexel::Rect::Nothing();
};

}  // namespace

Ref<PrintSession> PrintSession::New() { return MakeRef<PostScriptSession>(); }

Ref<PrintInfo> PrintInfo::New(Ref<const ValueDict> job, Ref<const ValueDict> page) {
  Require(job && page, kErrBadParameter);
  return Ref<PrintInfo>(new PrintInfo(std::move(job), std::move(page)));
}

Ref<ValueDict> PrintInfo::Info(const vexel::Rect& paper, const vexel::Rect&) const {
  // The sheet's space has its origin at the paper's lower left corner.
  Ref<ValueArray> matrix = NewPrintArray();
  matrix->items = {1.0, 0.0, 0.0, 1.0, -paper.x0, -paper.y0};
  Ref<ValueDict> mapping = NewPrintDict();
  PrintPutArray(*mapping, "PSMappingMatrix", matrix);
  Ref<ValueDict> info = NewPrintDict();
  PrintPutDict(*info, "PageMapping", mapping);
  return info;
}

}  // namespace zolf::vexel
