/*
 * Runs a print job as a chain of events that the caller pulls one at a time; the PostScript
 * document is written inside those requests. A job begun with a print record takes its events from
 * the device's job instead and never gets a port here. For PostScript, the job's set-up is written
 * before the first sheet's size is known, so the port holds it until "DrawPage", when the header
 * comments can go ahead of it. Text and colour spaces that the caller supplies between sheets wait
 * for the next set-up. PrintInfo answers apart from a running job, with the same margin rule as
 * the drawing.
 */
#include "graphics/print/print_session.h"

#include <cmath>
#include <optional>
#include <utility>

#include "graphics/print/marks_label.h"
#include "graphics/print/ppd_file.h"
#include "graphics/print/print_color.h"
#include "graphics/print/printer_marks.h"
#include "graphics/print/ps_color_rendering.h"
#include "graphics/print/ps_trapping.h"
#include "graphics/print/ps_writer.h"
#include "io/plain_files.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/c_strings.h"
#include "values/encoding/unicode.h"

namespace zolf::vexel {
namespace {

// The sheet's size in points when the page dictionary gives none that can be used.
constexpr double kDefaultWidth = 612, kDefaultHeight = 792;

// A printer description's file name ends in ".ppd", in either case.
bool IsPpdName(std::string_view path) {
  constexpr std::string_view kPpdExtension = ".ppd";
  // The length is tested first because the subtraction would wrap around for a shorter path, and
  // substr would then throw. A path that is nothing but the extension is turned down too.
  return path.size() > kPpdExtension.size() &&
         KSstricmp(path.substr(path.size() - kPpdExtension.size()), kPpdExtension) == 0;
}

// One callback of the job's "InsertProcs" with the pointer it wants back. BeginPrint keeps only
// entries that have a procedure, so Insert calls them without a test.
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

// A missing entry gives an empty string, which WriteHeader takes as a reason to leave the comment
// line out.
String Utf16ToAscii(const PrintUnicode* text) { return text ? CommentText(text->text) : String(); }

// The document's XMP packet as a metadata stream of the catalog, for a consumer that turns the
// PostScript back into PDF; an interpreter without pdfmark skips it. The packet goes in pieces
// below the string limit of level 2, its lines kept short by continuations.
String MetadataMarks(std::string_view packet) {
  // A piece is measured in bytes of the packet, not in characters written: an octal escape takes
  // four characters here but is one byte of the string that the interpreter builds.
  constexpr size_t kPiece = 32000, kLine = 200;
  String out =
      "/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse\n"
      "[/_objdef {ZolfMetadata} /type /stream /OBJ pdfmark\n"
      "[{ZolfMetadata} << /Type /Metadata /Subtype /XML >> /PUT pdfmark\n";
  for (size_t at = 0; at < packet.size(); at += kPiece) {
    out += "[{ZolfMetadata} (";
    size_t column = 0;
    for (const char c : packet.substr(at, kPiece)) {
      // The shifts below need an unsigned value. Byte 195 gives 195 >> 6 = 3, (195 >> 3) & 7 = 0
      // and 195 & 7 = 3, so it is written as \303. The longest code has four characters, which
      // leaves the fifth element as the terminating zero.
      const auto byte = static_cast<uint8_t>(c);
      char code[5] = {};
      if (c == '(' || c == ')' || c == '\\') {
        code[0] = '\\', code[1] = c;
      } else if (byte < 32 || byte > 126) {
        code[0] = '\\';
        code[1] = static_cast<char>('0' + (byte >> 6));
        code[2] = static_cast<char>('0' + ((byte >> 3) & 7));
        code[3] = static_cast<char>('0' + (byte & 7));
      } else {
        code[0] = c;
      }
      out += code;
      column += std::char_traits<char>::length(code);
      // Tested only after a whole code has been added, so a line break never splits an escape. A
      // line can reach 199 + 4 = 203 characters before its closing backslash, and the interpreter
      // drops the backslash and line end from the string.
      if (column >= kLine) {
        out += "\\\n";
        column = 0;
      }
    }
    out += ") /PUT pdfmark\n";
  }
  out += "[{ZolfMetadata} /CLOSE pdfmark\n[{Catalog} << /Metadata {ZolfMetadata} >> /PUT pdfmark\n";
  return out;
}

// Answers 2 or 3 and nothing else. A number below 3 gives 2, and so does text that starts with
// "Level2", such as "Level2WithDEFG"; a missing entry, other text or another type gives 3.
int LevelOf(const ValueDict& postscript) {
  const Value* value = postscript.Find("PSLevel");
  if (!value) return 3;
  if (const double* number = std::get_if<double>(value)) return *number < 3 ? 2 : 3;
  if (const String* text = std::get_if<String>(value)) {
    return text->starts_with("Level2") ? 2 : 3;
  }
  return 3;
}

// The job's sheets: its pages times its copies, or one copy's when a device that may make the
// copies is asked to.
int SheetCount(const ValueDict& job, bool device_may_copy) {
  // Three pages in two copies make 6 sheets. When the device may copy and "PreferDeviceCollation"
  // is set, copies stays 1 and the answer is 3. A copy count below 1 counts as 1, a job without
  // "LogicalPages" has no sheets.
  double pages = 0, copies = 1;
  if (const ValueDict* logical = PrintGetDict(job, "LogicalPages", true)) {
    pages = PrintGetNumber(*logical, "PageCount", true).value_or(0);
  }
  if (const ValueDict* media = PrintGetDict(job, "MediaControl", true)) {
    if (!device_may_copy || !PrintGetSwitch(*media, "PreferDeviceCollation", true)) {
      copies = std::max(1.0, PrintGetNumber(*media, "CopyCount", true).value_or(1));
    }
  }
  // Clamped while still a double, because converting a value outside the range of int is
  // undefined.
  return static_cast<int>(std::clamp(pages * copies, 0.0, 1e7));
}

// A session serves one job: both begin methods require kIdle, and nothing sets that phase again.
// phase_ also tells which members exist, since port_ and the two streams are made by BeginPrint
// alone and device_job_ by BeginPrintPrintRec alone.
class PostScriptSession final : public PrintSession {
 public:
  // Gathers the port's options from the job's dictionaries and writes nothing itself. The port is
  // made and the phase moved only at the end, once the stream and the options have been read, so a
  // failed requirement leaves the session idle.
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
    // Besides the header, this flag limits the job to one sheet and leaves out printer marks,
    // printer features, in-RIP set-up, trap zones and metadata.
    eps_ = format == "EPS";

    PostScriptOptions options;
    options.level = LevelOf(postscript);
    options.binary = PrintGetSwitch(postscript, "BinaryOutput");
    options.cie_based = PrintGetSwitch(postscript, "UseDIC");
    // CMYK needs more than "UseDIC": either level 3 or the text "Level2WithDEFG", which LevelOf
    // has already turned into a plain 2. That is why the entry is read again here.
    options.cie_cmyk =
        options.cie_based &&
        (options.level >= 3 || PrintGetString(postscript, "PSLevel", true) == "Level2WithDEFG");
    const std::optional<std::string_view> compression =
        PrintGetString(postscript, "ImageCompression", true);
    // Images are compressed unless the job says "CompressionNone"; a missing entry compresses.
    options.compress = !compression || *compression != "CompressionNone";
    // The printer renders CIE-based colours by the job's dictionaries.
    emit_crds_ = options.cie_based && PrintGetSwitch(postscript, "EmitCRDs");
    if (const ValueDict* smooth = PrintGetDict(postscript, "SmoothShade", true)) {
      // 150 applies when the dictionary is there without a "Resolution"; with no "SmoothShade" at
      // all the options keep their own default.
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
      // "DownloadMode" is either a string or a dictionary. The string "None" turns downloading
      // off, any other string or none leaves it on, and the dictionary with the TrueType switches
      // is looked up only when no string was found.
      const std::optional<std::string_view> none = PrintGetString(*font, "DownloadMode", true);
      options.download_fonts = !none || *none != "None";
      if (const ValueDict* mode = none ? nullptr : PrintGetDict(*font, "DownloadMode", true)) {
        options.truetype_as_type42 = PrintGetSwitch(*mode, "TrueTypeAsType42", true);
        options.cid_truetype_as_type2 = PrintGetSwitch(*mode, "CIDTrueTypeAsCIDType2", true);
      }
    }
    options.jpx_max_dpi =
        std::max(0.0, PrintGetNumber(postscript, "JPEG2000MaxDPI", true).value_or(0));
    options.spot_aliases = SpotAliases(*job);
    if (const ValueDict* color = PrintGetDict(*job, "Color", true)) {
      // Spots are kept when "SpotsToProcess" is 0 or missing. Single inks can still be sent to
      // process colours by the list below, which takes an ink only if it has both the switch and a
      // name.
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
    // The export dictionary's list wins over the one in "PostScript"; the two are not merged.
    features_ = PrintGetArray(*export_dict, "PPDFeatures", true);
    if (!features_) features_ = PrintGetArray(postscript, "PPDFeatures", true);

    sheets_ = SheetCount(*job, false);
    if (eps_) sheets_ = std::min(sheets_, 1);

    if (const ValueDict* info = PrintGetDict(*job, "DocInfo", true)) {
      title_ = Utf16ToAscii(PrintGetUnicode(*info, "Name", true));
      creator_ = CommentText(PrintGetString(*info, "Creator", true).value_or(""));
      for_user_ = Utf16ToAscii(PrintGetUnicode(*info, "ForUser", true));
      if (const PrintUnicode* metadata = PrintGetUnicode(*info, "Metadata", true)) {
        metadata_ = Utf16ToUtf8(metadata->text);
      }
    }
    level_ = options.level;
    binary_ = options.binary;
    job_ = std::move(job);
    port_ = PostScriptPort::New(Ref<PrintStream>(stream), options);
    // Two streams lead to the same port. Insert procedures get this one, made on the port itself,
    // while CallerOutput hands out the other, whose text may first wait for a set-up.
    session_stream_ = MakeRef<PortOutputStream>(*port_);
    caller_output_ = MakeRef<CallerStream>(*this);
    phase_ = Phase::kStarted;
  }

  void BeginPrintPrintRec(Ref<ValueDict> job, Ref<const PrintRecord> print_record,
                          std::optional<std::string_view> ppd_path) override {
    Require(job && print_record && phase_ == Phase::kIdle, kErrBadParameter);
    if (ppd_path) ppd_ = PpdFile::Read(*ppd_path);
    // The device may make the copies here, so a job that prefers device collation is started with
    // the sheets of one copy.
    device_job_ = print_record->StartJob(SheetCount(*job, true));
    device_record_ = std::move(print_record);
    job_ = std::move(job);
    phase_ = Phase::kDevice;
  }

  // The device's events, until its job ends.
  Ref<const ValueDict> NextDeviceEvent() {
    // Once the device reports "EndPrinting" its job is dropped and the phase closes, so later
    // requests get null and never reach the destroyed job.
    Ref<const ValueDict> event = device_job_->NextPrintEvent();
    if (PrintGetString(*event, "eventID", true) == "EndPrinting") {
      phase_ = Phase::kDone;
      device_job_.reset();
    }
    return event;
  }

  // Each call first completes what the previous event left open, then announces the next step. A
  // job of one sheet yields "BeginPage", "DrawPage", "EndPhysicalPage", "EndPage", "EndPrinting"
  // and then null; closing the drawn sheet happens in the call that returns "EndPhysicalPage".
  Ref<const ValueDict> GetNextPrintEvent() override {
    if (phase_ == Phase::kDevice) return NextDeviceEvent();
    if (phase_ == Phase::kIdle || phase_ == Phase::kDone) return nullptr;
    // Tested before the phases, so a cancel takes effect at whatever point the job stands. The
    // phase is closed at once: this single "Error" event is the last one, and neither the sheet's
    // end nor a trailer is written.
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
        // A job without sheets still becomes a complete document, since Finish writes the header
        // and set-up itself.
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

  // The sheet's "Color" "ColorConvertOptions" and "DestinationColorSpace", for the port.
  void SetPageColorConversion() {
    const ValueDict* color = page_ ? PrintGetDict(*page_, "Color", true) : nullptr;
    const auto object = [&](std::string_view key) -> const RefCounted* {
      if (!color || !color->Find(key)) return nullptr;
      // The stored pointer is taken as RefCounted first and cast down afterwards, because a bare
      // pointer has to come back as the type it was stored as.
      return static_cast<const RefCounted*>(PrintGetPointer(*color, key));
    };
    // Called for each sheet even when the entries are missing. The null references then clear what
    // the sheet before had set.
    port_->SetColorConversion(
        Ref<const PrintColorOptions>(
            static_cast<const PrintColorOptions*>(object("ColorConvertOptions"))),
        Ref<const ColorSpace>(static_cast<const ColorSpace*>(object("DestinationColorSpace"))));
  }

  // Renders the sheet's CIE-based colours into its destination space, by a dictionary defined in
  // global VM on the first sheet with that destination; nothing without a profiled destination.
  String SetColorRendering() {
    const ValueDict* color = page_ ? PrintGetDict(*page_, "Color", true) : nullptr;
    const auto* destination =
        color && color->Find("DestinationColorSpace")
            ? static_cast<const ColorSpace*>(PrintGetPointer(*color, "DestinationColorSpace"))
            : nullptr;
    // Without a profiled destination no text is produced, and the printer's own colour rendering
    // stays in force.
    if (!destination || !destination->profile()) return {};
    const kce::Profile* profile = destination->profile().get();
    PsWriter w;
    // The key is the profile's address. It stays unique because rendering_spaces_ holds the
    // destination's space: a freed profile's address could return for another profile and pick the
    // wrong dictionary.
    auto found = renderings_.find(profile);
    if (found == renderings_.end()) {
      const std::optional<String> dictionary = ColorRenderingDictionary(*destination);
      if (!dictionary) return {};
      // The name counts the dictionaries defined so far: the first profile gets ZolfCRD0, the
      // second ZolfCRD1.
      found = renderings_.emplace(profile, "ZolfCRD" + std::to_string(renderings_.size())).first;
      w << "%%BeginResource: colorrendering " << found->second << "\n";
      // This text stands inside the sheet's save, whose restore would discard a dictionary in
      // local VM. In global VM it outlasts the sheet, so later sheets with the same profile only
      // need the findresource line.
      w << "currentglobal true setglobal ";
      w.NameLiteral(found->second)
          << *dictionary << " /ColorRendering defineresource pop setglobal\n";
      w << "%%EndResource\n";
      // What a later sheet names stays alive with the session.
      rendering_spaces_.emplace_back(destination);
    }
    w.NameLiteral(found->second) << "/ColorRendering findresource setcolorrendering\n";
    return std::move(w.text());
  }

  // For PostScript, parameters are accepted only between the "BeginPage" and "DrawPage" events,
  // and a second call in that time replaces the first. The sheet's own record matters to a device
  // job alone.
  void SetPrintPageParams(Ref<ValueDict> page, const PrintRecord* sheet_record) override {
    if (phase_ == Phase::kDevice) {
      Require(page != nullptr, kErrBadParameter);
      device_job_->SetPrintPageParams(*page, sheet_record);
      page_ = std::move(page);
      return;
    }
    Require(page && phase_ == Phase::kAwaitPageParams, kErrBadParameter);
    page_ = std::move(page);
  }

  void RegisterResources(const ValueDict& holder) override {
    Require(port_ && phase_ != Phase::kDone, kErrBadParameter);
    const ValueDict* resources = PrintGetDict(holder, "Resources", true);
    const ValueDict* list = resources ? PrintGetDict(*resources, "ResourceList", true) : nullptr;
    if (!list) return;
    // Walks one category of the resource list and hands on each entry that has an object. The
    // scope is a string "Scope" inside a dictionary that is also called "Scope"; when either is
    // missing it counts as "OncePerDoc".
    const auto each = [&](std::string_view category, std::string_view key, auto take) {
      // `take` has the object, its scope and its entry.
      const ValueArray* entries = PrintGetArray(*list, category, true);
      if (!entries) return;
      for (const Value& item : entries->items) {
        const auto* entry = std::get_if<Ref<const ValueDict>>(&item);
        if (!entry) continue;
        const auto* object = static_cast<const RefCounted*>(PrintGetPointer(**entry, key, true));
        const ValueDict* scope = PrintGetDict(**entry, "Scope", true);
        const std::string_view name =
            scope ? PrintGetString(*scope, "Scope", true).value_or("OncePerDoc") : "OncePerDoc";
        if (object) take(*object, name, **entry);
      }
    };
    // Fonts go out as the pages use them, once for the job; only which are downloaded is said.
    each("Fonts", "Font",
         [&](const RefCounted& object, std::string_view scope, const ValueDict& entry) {
           if (scope != "Never") return;
           port_->LeaveFontToPrinter(static_cast<const GlyphSource&>(object),
                                     PrintGetString(entry, "FontName", true).value_or(""));
         });
    each("ColorSpaces", "ColorSpace",
         [&](const RefCounted& object, std::string_view scope, const ValueDict&) {
           // A space registered before the first "BeginPage" is defined in the document's set-up,
           // a later one in the set-up of the next sheet.
           if (scope != "Never") {
             (phase_ == Phase::kStarted ? doc_waiting_ : sheet_waiting_)
                 .spaces.emplace_back(&static_cast<const ColorSpace&>(object));
           }
         });
  }

  PrintStream& CallerOutput() override {
    Require(caller_output_ != nullptr, kErrBadParameter);
    return *caller_output_;
  }

  void Cancel() override {
    if (device_job_) {
      device_job_->Cancel();
    } else {
      // Only leaves a mark for GetNextPrintEvent; nothing is written or undone here.
      cancelled_ = true;
    }
  }

  Ref<ValueDict> GetExportFeatureAvailDict(std::optional<std::string_view> ppd_path) override {
    Ref<ValueDict> features = NewPrintDict();
    PrintPutNumber(*features, "DeviceSupportsNormalizedPostScript", 1);
    PrintPutNumber(*features, "DriverSupportsCollation", 0);
    // Needs no running job. Without a path, or when the file gives no description, the media list
    // is empty.
    const std::optional<PpdFile> ppd = ppd_path ? PpdFile::Read(*ppd_path) : std::nullopt;
    PrintPutArray(*features, "MediaList", ppd ? ppd->MediaList() : NewPrintArray());
    PrintPutNumber(PrintEnsureDict(*features, "PostScript"), "SupportsCustomMediaSizes", 1);
    return features;
  }

  Ref<ValueDict> GetDirectFeatureAvailDict(const PrintRecord* print_record,
                                           std::optional<std::string_view> ppd_path) override {
    Require(print_record != nullptr, kErrBadParameter);
    Ref<ValueDict> features = NewPrintDict();
    PrintPutNumber(*features, "DeviceSupportsNormalizedPostScript", 0);
    PrintPutNumber(*features, "DriverSupportsCollation", print_record->DriverCollates() ? 1 : 0);
    const std::optional<PpdFile> ppd = ppd_path ? PpdFile::Read(*ppd_path) : std::nullopt;
    // A printer description's media take precedence; without one the list holds just the paper
    // that the record is set to.
    PrintPutArray(*features, "MediaList", ppd ? ppd->MediaList() : RecordMedia(*print_record));
    PrintPutNumber(PrintEnsureDict(*features, "PostScript"), "SupportsCustomMediaSizes", 0);
    return features;
  }

  // The paper of a print record as the one medium of a media list.
  static Ref<ValueArray> RecordMedia(const PrintRecord& print_record) {
    Ref<ValueArray> list = NewPrintArray();
    const Ref<ValueDict> record = print_record.Dict();
    const ValueDict* media = PrintGetDict(*record, "Media", true);
    if (!media || !media->Find("PaperRect")) return list;
    const Rect paper = PrintGetRect(*media, "PaperRect");
    Ref<ValueDict> medium = NewPrintDict();
    // Absolute differences make the size independent of the direction in which the rectangle's
    // axes run: y from 842 to 0 and y from 0 to 842 both give a height of 842.
    PrintPutNumber(*medium, "Width", std::abs(paper.x1 - paper.x0));
    PrintPutNumber(*medium, "Height", std::abs(paper.y1 - paper.y0));
    PrintPutString(*medium, "Selector", "");
    list->items.push_back(Ref<const ValueDict>(medium));
    return list;
  }

  Ref<ValueDict> GetAvailablePPDFiles2(std::span<const String> folders) override {
    Ref<ValueDict> files = NewPrintDict();
    for (const String& folder : folders) {
      for (const String& path : ListPlainFiles(folder)) {
        if (!IsPpdName(path)) continue;
        const std::optional<PpdFile> ppd = PpdFile::Read(path);
        if (!ppd) continue;
        // Files are listed under their path. One that could be read but has neither name still
        // appears, with an empty description.
        Ref<ValueDict> description = NewPrintDict();
        for (const std::string_view key : {"ModelName", "NickName"}) {
          if (const std::optional<String> text = ppd->Invocation(key, "")) {
            PrintPutString(*description, key, *text);
          }
        }
        PrintPutDict(*files, path, std::move(description));
      }
    }
    return files;
  }

 private:
  // From kStarted the phases follow in the order listed, except that kPageEnded returns to
  // kAwaitPageParams while sheets remain. A cancel or a failed write jumps to kDone. kDevice is a
  // branch of its own that leads only to kDone.
  enum class Phase {
    kIdle,
    kDevice,  // a print record's device prints the job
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

  // Calls the procedures in the job's order. Sections that the session brackets, such as the
  // prolog or the page set-up, come twice, with `end` 0 at their opening and 1 at their close;
  // points such as the page start come once.
  void Insert(PrintInsertPoint point, int32_t end) {
    for (const InsertEntry& entry : inserts_) {
      entry.proc(point, nullptr, end, session_stream_.get(), session_stream_.get(),
                 entry.client_data);
    }
  }

  void Line(std::string_view text) { port_->WriteRaw(text); }

  // What the caller wrote and the resources it registered while no sheet was drawn, at the
  // set-up that they belong to.
  struct Waiting {
    String text;
    Vector<Ref<const ColorSpace>> spaces;
  };
  // Adds a line end when the text lacks one, because a DSC comment that follows must start its own
  // line. Both parts are emptied, so what was written once does not come again at the next set-up.
  void WriteWaiting(Waiting& waiting) {
    if (!waiting.text.empty()) {
      port_->WriteRaw(waiting.text);
      if (waiting.text.back() != '\n') port_->WriteRaw("\n");
      waiting.text.clear();
    }
    for (const Ref<const ColorSpace>& space : waiting.spaces) port_->DefineColorSpace(*space);
    waiting.spaces.clear();
  }

  // The caller's text waits for the job's set-up before the first sheet, and for the sheet's
  // set-up between sheets.
  Waiting* Holding() {
    // Null means that text goes straight to the port, which is so only while a sheet is being
    // drawn. At other times direct output would land between sections or ahead of the set-up it
    // belongs to.
    if (phase_ == Phase::kStarted) return &doc_waiting_;
    return phase_ == Phase::kDrawing ? nullptr : &sheet_waiting_;
  }

  // What CallerOutput hands out. Write reports success even if the port has failed, so a caller
  // learns of a failure from HasFailed. The session is held by plain reference and has to outlive
  // any use of the stream.
  class CallerStream final : public PrintStream {
   public:
    explicit CallerStream(PostScriptSession& session) : session_(session) {}
    PrintStreamStatus Read(MutableByteSpan, size_t& count) override {
      count = 0;
      return {};
    }
    PrintStreamStatus Write(ByteSpan bytes) override {
      if (Waiting* waiting = session_.Holding()) {
        waiting->text.append(AsChars(bytes));
      } else {
        session_.port_->WriteRaw(AsChars(bytes));
      }
      return {};
    }
    PrintStreamStatus Rewind() override { return {String("the output cannot rewind")}; }
    PrintStreamStatus Seek(int64_t, int32_t) override { return {String("the output cannot seek")}; }
    PrintStreamStatus Mark(int64_t& position) override {
      // Held text counts as if it were already out: with 1000 bytes written and 40 waiting, the
      // position is 1040.
      const Waiting* waiting = session_.Holding();
      position =
          session_.port_->written() + static_cast<int64_t>(waiting ? waiting->text.size() : 0);
      return {};
    }
    bool IsValid() const override { return true; }
    bool HasFailed() const override { return session_.port_->failed(); }

   private:
    PostScriptSession& session_;
  };

  void CheckOutput(bool at_end = false) {
    if (at_end) {
      port_->FinishOutput();
    } else {
      port_->FlushOutput();
    }
    if (port_->failed()) {
      // Closed before raising, so a caller that catches the error and asks for another event gets
      // null instead of going on with a broken output.
      phase_ = Phase::kDone;
      Raise(kErrCosWrite);
    }
  }

  // The margin of printer marks on each side of the page, if the job has them.
  double MarksMargin() const { return job_ && !eps_ && MarksOf(*job_).any() ? kMarksMargin : 0; }

  // A size as the media comments write it, to two decimals.
  static std::pair<double, double> Rounded(double width, double height) {
    // The header's medium and each sheet's size both pass through here before they are compared,
    // so sizes that differ by noise still match: 595.276 and 595.2756 both become 595.28.
    return {std::round(width * 100) / 100, std::round(height * 100) / 100};
  }

  // The size of the sheet, from the page dictionary's media and the marks' margin.
  std::pair<double, double> SheetSize() const {
    // The margin counts on both sides of each dimension, hence twice.
    const auto [width, height] = MediaSize();
    const double margin = MarksMargin();
    return {width + 2 * margin, height + 2 * margin};
  }

  // The size of the sheet's media, from the page dictionary.
  std::pair<double, double> MediaSize() const {
    // Each missing dimension falls back on its own default, and "Transverse" swaps whatever
    // results: 842 by 595 becomes 595 by 842.
    double width = kDefaultWidth, height = kDefaultHeight;
    if (const ValueDict* media = page_ ? PrintGetDict(*page_, "Media", true) : nullptr) {
      width = PrintGetNumber(*media, "Width", true).value_or(width);
      height = PrintGetNumber(*media, "Height", true).value_or(height);
      if (PrintGetSwitch(*media, "Transverse")) std::swap(width, height);
    }
    // Written as negated comparisons so that NaN fails too. One bad dimension discards both, which
    // avoids mixing a given width with a default height.
    if (!(width > 0) || !(height > 0)) return {kDefaultWidth, kDefaultHeight};
    return {width, height};
  }

  // The job's comments, which name the first sheet's size; they go before the prolog and set-up
  // that were held back for them.
  void WriteHeader() {
    // DrawSheet calls this for each sheet and Finish once more; only the first call writes.
    if (header_written_) return;
    header_written_ = true;
    const auto [width, height] = SheetSize();
    PsWriter w;
    w << (eps_ ? format_names::kDscEpsHeader : format_names::kDscHeader) << '\n';
    w << "%%Creator: " << (creator_.empty() ? std::string_view("Zolf") : creator_) << '\n';
    if (!title_.empty()) w << "%%Title: " << title_ << '\n';
    if (!for_user_.empty()) w << "%%For: " << for_user_ << '\n';
    w << "%%LanguageLevel: " << (level_ >= 3 ? "3" : "2") << '\n';
    w << "%%DocumentData: " << (binary_ ? "Binary" : "Clean7Bit") << '\n';
    if (eps_) {
      w << "%%BoundingBox: 0 0 ";
      // The box must be whole numbers that enclose the page. The small allowance keeps rounding
      // noise from adding a point: 612.0004 gives 612, while 595.28 gives 596.
      w.Int(static_cast<int64_t>(std::ceil(width - 1e-3)));
      w.Int(static_cast<int64_t>(std::ceil(height - 1e-3))).EndLine() << "%%HiResBoundingBox: 0 0 ";
      w.Number(width, 4).Number(height, 4).EndLine();
    } else {
      // The medium that the header names, which the pages of its size name again.
      media_ = Rounded(width, height);
      // Sheets may differ in size, so the box that holds them all is known only in Finish and is
      // promised here with (atend).
      w << "%%BoundingBox: (atend)\n%%DocumentMedia: Sheet ";
      w.Number(width, 2).Number(height, 2) << "0 () ()\n";
    }
    w << "%%Pages: ";
    w.Int(sheets_).EndLine() << "%%DocumentSuppliedResources: (atend)\n";
    // With a first sheet the set-up is already held in the port, and Release puts these comments
    // ahead of it. In a job without sheets nothing is held, so the comments go out directly and
    // the set-up follows.
    if (setup_written_) {
      port_->Release(w.text());
      return;
    }
    Line(w.text());
    WriteSetup();
  }

  // The end of the comments, the prolog and the job's set-up, whose insertions tell the job's
  // clients of the document and its pages before any sheet is set up.
  void WriteSetup() {
    // Order matters here: what the caller wrote before the first sheet goes ahead of the printer
    // features and the in-RIP set-up, so those have the last word where both set the same thing.
    if (setup_written_) return;
    setup_written_ = true;
    Insert(kPrintInsertEndComments, 1);
    Line("%%EndComments\n%%BeginProlog\n");
    Insert(kPrintInsertProlog, 0);
    port_->WriteProlog();
    Insert(kPrintInsertProlog, 1);
    Line("%%EndProlog\n%%BeginSetup\n");
    Insert(kPrintInsertSetup, 0);
    WriteWaiting(doc_waiting_);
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
        // The bracket leaves a mark below the procedure, and `stopped` catches an error inside it.
        // cleartomark then removes the result and whatever the code left on the stack. Without
        // code for the option only the two comments stand between the braces.
        f << "[{\n%%BeginFeature: *" << CommentText(*key) << ' ' << CommentText(*option) << '\n';
        if (code) f << *code << '\n';
        f << "%%EndFeature\n} stopped cleartomark\n";
        Line(f.text());
      }
    }
    if (!eps_) Line(InRipSetup(*job_));
    // An EPS file is placed into other documents: their metadata is theirs.
    if (!metadata_.empty() && !eps_) Line(MetadataMarks(metadata_));
    Insert(kPrintInsertSetup, 1);
    Line("%%EndSetup\n");
  }

  Ref<const ValueDict> BeginSheet() {
    // Cleared so that a sheet for which no parameters arrive gets the defaults, not the previous
    // sheet's values.
    page_ = nullptr;
    // Moved on before the set-up is written. Text that an insertion sends through CallerOutput
    // then waits for this sheet and does not join the list that WriteSetup is emptying.
    phase_ = Phase::kAwaitPageParams;
    if (!setup_written_) {
      // The comments wait for the first sheet's size.
      port_->Hold();
      WriteSetup();
    }
    Ref<ValueDict> event = Event("BeginPage");
    // Counts from 0, while the %%Page comment written in DrawSheet counts from 1.
    PrintPutNumber(*event, "pageNumber", sheet_);
    return event;
  }

  Ref<const ValueDict> DrawSheet() {
    WriteHeader();
    const auto [width, height] = SheetSize();
    const double margin = MarksMargin();
    const auto [page_width, page_height] = MediaSize();
    // The page's rectangle in the sheet's space, whose origin is the lower left corner of the
    // sheet including the margins.
    page_area_ = {margin, margin, margin + page_width, margin + page_height};
    PsWriter w;
    w << "%%Page: ";
    const std::optional<std::string_view> label =
        page_ ? PrintGetString(*page_, "PageLabel", true) : std::nullopt;
    // %%Page takes the label and the ordinal as two words, so a label with a space or a
    // parenthesis cannot be used as it is. The third sheet gives "iii 3" with a plain label and "3
    // 3" without.
    const auto plain = [](char c) { return c > 32 && c < 127 && c != '(' && c != ')'; };
    if (label && !label->empty() && label->size() <= kMaxCommentText &&
        std::all_of(label->begin(), label->end(), plain)) {
      w << *label << ' ';
    } else {
      w.Int(sheet_ + 1);
    }
    w.Int(sheet_ + 1).EndLine() << "%%PageBoundingBox: 0 0 ";
    w.Int(static_cast<int64_t>(std::ceil(width - 1e-3)));
    w.Int(static_cast<int64_t>(std::ceil(height - 1e-3))).EndLine();
    // Names the header's medium only for a sheet of that same size. An EPS file never sets media_,
    // so it never gets this line.
    if (media_ && *media_ == Rounded(width, height)) w << "%%PageMedia: Sheet\n";
    w << "%%BeginPageSetup\n";
    Line(w.text());
    // Grows to cover each sheet for the trailer's box: sheets of 612 by 792 and 842 by 595
    // together give 842 by 792.
    bounds_.Include({0, 0});
    bounds_.Include({width, height});
    Insert(kPrintInsertPageSetup, 0);
    WriteWaiting(sheet_waiting_);
    if (!eps_) {
      Line(InRipPageInks(*job_, page_.get()));
      Line(TrapZoneSetup(*job_, page_.get(), page_area_));
    }
    // What stands before this save, such as the waiting colour spaces, outlasts the sheet. The
    // restore in EndSheet undoes what follows it, except in global VM.
    Line("userdict /ZolfPageSave save put\n");
    if (emit_crds_) Line(SetColorRendering());
    Insert(kPrintInsertPageSetup, 1);
    Line("%%EndPageSetup\n");
    SetPageColorConversion();
    port_->BeginPageContent(page_area_);
    port_->SetMatrix(Matrix::Translation(margin, margin));
    Insert(kPrintInsertPageStart, 0);
    // A sheet without page parameters is clipped to the page area.
    const bool clip = !page_ || PrintGetSwitch(*page_, "ClipPage", true);
    // The marks are drawn outside the page's clip.
    if (margin > 0) port_->WriteRaw("gsave\n");
    if (clip) {
      PsWriter c;
      // This rectangle is written raw and so bypasses the port's matrix; the margin must therefore
      // be in its numbers although the matrix set above already carries it.
      c.Number(margin, 3).Number(margin, 3).Number(page_width, 3).Number(page_height, 3);
      c << "re W n\n";
      port_->WriteRaw(c.text());
    }
    // From here on the caller's text is no longer held and lands in the page's content.
    phase_ = Phase::kDrawing;

    Ref<ValueDict> event = Event("DrawPage");
    PrintPutNumber(*event, "pageNumber", sheet_);
    PrintPutPointer(*event, "targetPort", static_cast<PrintPort*>(port_.get()), nullptr);
    PrintPutPointer(*event, "devicePort", static_cast<PrintPort*>(port_.get()), nullptr);
    const vexel::Rect sheet{0, 0, width, height};
    // With a margin of 36 around a page of 612 by 792, the drawing rectangle runs from 36, 36 to
    // 648, 828, while the two sheet rectangles run from 0, 0 to 684, 864.
    PrintPutDict(*event, "drawingRect", NewPrintRect(page_area_));
    PrintPutDict(*event, "ImageableAreaRect", NewPrintRect(sheet));
    PrintPutDict(*event, "PaperRect", NewPrintRect(sheet));
    Ref<ValueArray> matrix = NewPrintArray();
    matrix->items = {1.0, 0.0, 0.0, 1.0, margin, margin};
    event->Set("drawingMatrix", Ref<const ValueArray>(matrix));
    // The session tiles no sheet itself: every sheet is its own tile.
    Ref<ValueDict> offset = NewPrintDict();
    PrintPutNumber(*offset, "x", 0);
    PrintPutNumber(*offset, "y", 0);
    PrintPutDict(*event, "tileOffset", std::move(offset));
    return event;
  }

  void EndSheet() {
    // Closes the groups and saves that the caller left open, so that what the session writes next
    // does not fall under them.
    port_->EndGroupsDownTo(0);
    while (port_->save_depth() > 0) port_->GRestore();
    if (MarksMargin() > 0) {
      // Pairs with the raw gsave in DrawSheet, which save_depth does not count, so the caller's
      // GRestore cannot take it. Both places work out MarksMargin afresh, so the job's marks must
      // not change while a sheet is drawn.
      port_->WriteRaw("grestore\n");
      // The marks have to come before EndPageContent, because the label may be drawn through the
      // port.
      DrawMarks();
    }
    Insert(kPrintInsertPageContent, 0);
    port_->EndPageContent();
    Insert(kPrintInsertPageEnd, 1);
    Line("userdict /ZolfPageSave get restore showpage\n%%PageTrailer\n");
    Insert(kPrintInsertPageTrailer, 0);
    Insert(kPrintInsertPageTrailer, 1);
    // A failed write is noticed at the end of the sheet and raised in place of the
    // "EndPhysicalPage" event.
    CheckOutput();
  }

  // The page's trim ("PageRect", from the page area's top left corner, y down; the whole page
  // when there is none) and bleed on the sheet, and the marks around them.
  void DrawMarks() {
    const Marks marks = MarksOf(*job_);
    vexel::Rect trim = page_area_;
    if (const ValueDict* rect = page_ ? PrintGetDict(*page_, "PageRect", true) : nullptr) {
      const double x0 = PrintGetNumber(*rect, "xMin", true).value_or(0);
      const double y0 = PrintGetNumber(*rect, "yMin", true).value_or(0);
      const double x1 = PrintGetNumber(*rect, "xMax", true).value_or(0);
      const double y1 = PrintGetNumber(*rect, "yMax", true).value_or(0);
      // Turns y around from the page's top edge. With the page area's top at 828, yMin 10 and yMax
      // 700 become y0 = 828 - 700 = 128 and y1 = 828 - 10 = 818.
      const vexel::Rect given{page_area_.x0 + x0, page_area_.y1 - y1, page_area_.x0 + x1,
                              page_area_.y1 - y0};
      // An empty or inverted rectangle is ignored, and one that lies off the page intersects to
      // nothing; in both cases the trim is the whole page.
      if (given.x0 < given.x1 && given.y0 < given.y1) trim = given.Intersect(page_area_);
      if (trim.IsNothing() || trim.width() <= 0 || trim.height() <= 0) trim = page_area_;
    }
    const ValueDict* bleed = page_ ? PrintGetDict(*page_, "BleedOffsetRect", true) : nullptr;
    const ValueDict* offset = page_ ? PrintGetDict(*page_, "PageMarkOffsetRect", true) : nullptr;
    String label;
    std::optional<vexel::Leaf> label_text;
    if (marks.info) {
      const std::optional<std::string_view> page =
          page_ ? PrintGetString(*page_, "PageLabel", true) : std::nullopt;
      // Reads like "Title  Page iii", or "Page iii" for a job without a title. The page's label is
      // reduced to printable ASCII as title_ already was.
      label = title_;
      if (!label.empty()) label += "  ";
      label += "Page ";
      label += CommentText(page.value_or(""));
      // In the job's marks font where it has the glyphs, else in the printer's.
      if (const vexel::MarksGlyphs* glyphs = MarksGlyphsOf(*job_)) {
        label_text = glyphs->Label(Utf8ToUtf16(label), LabelOrigin(page_area_, trim), 6);
      }
    }
    // When the label was set in the job's marks font, an empty string goes in here so that it is
    // not written a second time.
    port_->WriteRaw(MarksText(marks, page_area_, trim, SidesOf(bleed, 0, kMarksMargin - 12),
                              SidesOf(offset, kDefaultMarkOffset, kMarksMargin - 12),
                              label_text ? std::string_view() : std::string_view(label)));
    if (label_text) {
      // The label is placed in the sheet's space, margin included. Under the page's matrix it
      // would be shifted by the margin again, so it is drawn with the identity and the matrix is
      // put back.
      const vexel::Matrix kept = port_->matrix();
      port_->SetMatrix(vexel::Matrix());
      port_->Draw(*label_text);
      port_->SetMatrix(kept);
    }
  }

  // The glyphs of the job's "MarksFont", kept for as long as the job gives that font.
  const vexel::MarksGlyphs* MarksGlyphsOf(const ValueDict& job) {
    const ValueDict* marks = PrintGetDict(job, "PageMarks", true);
    const auto* font =
        marks ? static_cast<const GXFontDict*>(PrintGetPointer(*marks, "MarksFont", true))
              : nullptr;
    if (!font) return nullptr;
    // Compared by the font's address, so the sheets of a job share one set of glyphs until the job
    // names another font.
    if (!marks_glyphs_ || marks_glyphs_->font() != font) {
      marks_glyphs_ = MakeRef<vexel::MarksGlyphs>(Ref<const GXFontDict>(font));
    }
    return marks_glyphs_.get();
  }

  Ref<const ValueDict> Finish() {
    // Has an effect only for a job without sheets, whose header and set-up are still unwritten.
    WriteHeader();
    Line("%%Trailer\n");
    Insert(kPrintInsertTrailer, 0);
    // No sheet follows that could use these spaces, so they are dropped; the calls below then
    // write only the text that is left, as part of the trailer.
    doc_waiting_.spaces.clear();
    sheet_waiting_.spaces.clear();
    WriteWaiting(doc_waiting_);
    WriteWaiting(sheet_waiting_);
    PsWriter w;
    if (!eps_) {
      // A job without sheets has included no point, and its box is written as four zeros.
      const vexel::Rect box = bounds_.IsNothing() ? vexel::Rect{0, 0, 0, 0} : bounds_;
      w << "%%BoundingBox: ";
      w.Int(static_cast<int64_t>(std::floor(box.x0))).Int(static_cast<int64_t>(std::floor(box.y0)));
      w.Int(static_cast<int64_t>(std::ceil(box.x1 - 1e-3)));
      w.Int(static_cast<int64_t>(std::ceil(box.y1 - 1e-3))).EndLine();
    }
    // Asked for only now because fonts go out as the pages use them, and the list is complete
    // after the last sheet.
    const Vector<String> fonts = port_->SuppliedFonts();
    w << "%%DocumentSuppliedResources: procset ZolfProcs 1.0 0\n";
    for (const String& font : fonts) w << "%%+ " << font << '\n';
    Line(w.text());
    Insert(kPrintInsertTrailer, 1);
    Line("%%EOF\n");
    // Done before the event is made, so a failed write raises and is never reported as a finished
    // job.
    CheckOutput(true);
    phase_ = Phase::kDone;
    Ref<ValueDict> event = Event("EndPrinting");
    PrintPutNumber(*event, "jobID", 1);
    return event;
  }

  Phase phase_ = Phase::kIdle;
  // page_ is null from "BeginPage" until the caller sets the sheet's parameters, so its readers
  // test it first.
  Ref<ValueDict> job_, page_;
  Ref<const PrintRecord> device_record_;
  std::unique_ptr<DevicePrintJob> device_job_;
  Ref<vexel::MarksGlyphs> marks_glyphs_;
  bool emit_crds_ = false;
  HashMap<const kce::Profile*, String> renderings_;  // the colour renderings defined, by profile
  Vector<Ref<const ColorSpace>> rendering_spaces_;
  Ref<PostScriptPort> port_;
  Ref<PrintStream> session_stream_;
  Ref<PrintStream> caller_output_;
  Waiting doc_waiting_, sheet_waiting_;
  Vector<InsertEntry> inserts_;
  std::optional<std::pair<double, double>> media_;  // the medium of the document's comments
  // Borrowed from the job's dictionaries, which job_ keeps alive for as long as the session uses
  // it.
  const ValueArray* features_ = nullptr;
  std::optional<PpdFile> ppd_;
  String title_, creator_, for_user_, metadata_;
  // sheets_ is fixed in BeginPrint, copies included; sheet_ is the index of the current sheet from
  // 0 and moves on only after "EndPage".
  int sheets_ = 0, sheet_ = 0, level_ = 3;
  bool eps_ = false, binary_ = false, header_written_ = false, setup_written_ = false;
  bool cancelled_ = false;
  vexel::Rect bounds_ = vexel::Rect::Nothing();
  vexel::Rect page_area_;  // where the page stands on the current sheet
};

}  // namespace

Ref<PrintSession> PrintSession::New() { return MakeRef<PostScriptSession>(); }

Ref<PrintInfo> PrintInfo::New(Ref<const ValueDict> job, Ref<const ValueDict> page) {
  Require(job && page, kErrBadParameter);
  return Ref<PrintInfo>(new PrintInfo(std::move(job), std::move(page)));
}

Ref<ValueDict> PrintInfo::Info(const vexel::Rect& paper, const vexel::Rect&) const {
  // The sheet's space has its origin at the paper's lower left corner; the page stands inside the
  // margin of the job's printer marks, as the session draws it (an EPS file has none).
  const ValueDict* postscript = PrintGetDict(*job_, "PostScript", true);
  const ValueDict* export_dict = postscript ? PrintGetDict(*postscript, "Export", true) : nullptr;
  // The same test as the session's own, made on the dictionary because this object may be asked
  // without a session. The two must agree, or the reported mapping would not match where the page
  // is drawn.
  const bool eps =
      export_dict && PrintGetString(*export_dict, "ExportFormat", true) == std::string_view("EPS");
  const double margin = !eps && MarksOf(*job_).any() ? kMarksMargin : 0;
  Ref<ValueArray> matrix = NewPrintArray();
  // A shift without scaling: for paper that starts at 10, 20 and a margin of 36, the offsets are
  // 26 and 16.
  matrix->items = {1.0, 0.0, 0.0, 1.0, margin - paper.x0, margin - paper.y0};
  Ref<ValueDict> mapping = NewPrintDict();
  PrintPutArray(*mapping, "PSMappingMatrix", matrix);
  Ref<ValueDict> info = NewPrintDict();
  PrintPutDict(*info, "PageMapping", mapping);
  return info;
}

}  // namespace zolf::vexel
