// The entries that print a document as PostScript or EPS into a stream or a file, and the job
// entry that runs a described print job.
#include <cstring>
#include <memory>
#include <optional>

#include "document/document.h"
#include "document/security/access.h"
#include "graphics/print/print_values.h"
#include "layers/visibility.h"
#include "print/entries.h"
#include "print/eps_preview.h"
#include "print/flattener.h"
#include "print/job_options.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/records.h"
#include "print/setup.h"
#include "print/windows/windows_road.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/file.h"
#include "zolf/host_text.h"
#include "zolf/layer_context.h"
#include "zolf/notifications.h"
#include "zolf/print.h"

namespace zolf::print {
namespace {

// The client data of the PostScript road's params.
struct OutputRecord {
  KSStm stream;
  uint16_t paper_width, paper_height;
  ZolfPrintDocParams* params;
};

uint16_t CancelTest(PDPrintParams* params) {
  const auto* out = static_cast<OutputRecord*>(params->clientData);
  ZolfPrintDocParams& p = *out->params;
  return p.cancelProc && p.cancelProc(params->doc, p.cancelData, nullptr) ? 1 : 0;
}

void PaperSize(PDPrintParams* params, KSFixed* height, KSFixed* width) {
  const auto* out = static_cast<OutputRecord*>(params->clientData);
  const bool given = out->paper_width && out->paper_height;
  *height = (given ? out->paper_height : 792) << 16;
  *width = (given ? out->paper_width : 612) << 16;
}

uint16_t CallOPIHandler(void* record, KSStm stream, PDPrintParams*) {
  uint16_t handled = 0;
  Broadcast(kPDDocCallOPIHandler, record, stream, &handled);
  return handled;
}

KSBool Always() { return true; }

// The one logged problem that does not fail a print: a dash whose phase is negative, which the
// drawing reports and draws on. Any other code, whatever its number, is raised.
constexpr KSErrorCode kErrLogPassedOver = kErrBadDash;

// Raster/vector balance by transparency quality; other levels keep the settings' value.
void ApplyQuality(PDPrintSettings& s, uint32_t quality) {
  static constexpr uint32_t kBalance[] = {0, 25, 50, 75, 100};
  if (quality >= 1 && quality <= 5) {
    s.rasterVectorBalance = kBalance[quality - 1];
  } else if (s.rasterVectorBalance > 100) {
    s.rasterVectorBalance = 80;
  }
}

// The ranges clamped to the document, in the array they stand in (the caller's, when given).
void ClampRanges(PDPrintSettings& s, int32_t page_count, bool eps, PDPrintPageRange& own) {
  if (!s.ranges || s.numRanges <= 0) {
    own = {0, eps ? 0 : page_count - 1, kPDPrintAllPages};
    s.ranges = &own;
    s.numRanges = 1;
  }
  PDPrintPageRange& first = s.ranges[0];
  if (eps) {
    const int32_t page = first.firstPage < 0 || first.firstPage >= page_count ? 0 : first.firstPage;
    first = {page, page, kPDPrintAllPages};
    s.numRanges = 1;
    return;
  }
  ClampRangesToDocument({s.ranges, static_cast<size_t>(s.numRanges)}, page_count);
}

// A printer description file is text of the host's code page, and so are the option keywords that
// are looked up in it.
String InBestHostEncoding(KSText text) {
  const KSHostEncoding encoding = KSTextGetBestEncoding(text, PDGetHostEncoding());
  return String(KSTextGetEncoded(text, encoding));
}

// The printer features the caller chose, for the session to find in the job's PPD file.
void TranslatePPDFeatures(vexel::ValueDict& job, const PDPrintPPDFeatures* features) {
  vexel::ValueDict& exported =
      *vexel::PrintGetDict(*vexel::PrintGetDict(job, "PostScript"), "Export");
  vexel::PrintPutString(exported, "ExportFormat", "PPDDependentPS");
  Ref<vexel::ValueArray> chosen = vexel::NewPrintArray();
  if (features) {
    const std::pair<const char*, KSText> kFeatures[] = {
        {"InputSlot", features->InputSlot},
        {"OutputBin", features->OutputBin},
        {"Duplex", features->Duplex},
        {"StapleLocation", features->StapleLocation},
        {"StapleX", features->StapleX},
        {"StapleY", features->StapleY},
        {"StapleOrientation", features->StapleOrientation},
        {"StapleWhen", features->StapleWhen}};
    for (const auto& [keyword, text] : kFeatures) {
      if (!text) continue;
      Ref<vexel::ValueDict> feature = vexel::NewPrintDict();
      vexel::PrintPutString(*feature, "MainKeyword", keyword);
      vexel::PrintPutString(*feature, "OptionKeyword", InBestHostEncoding(text));
      chosen->items.push_back(Ref<const vexel::ValueDict>(std::move(feature)));
    }
  }
  vexel::PrintPutArray(exported, "PPDFeatures", std::move(chosen));
}

// A temporary file that goes when the road ends, however it ends.
class TempFile {
 public:
  explicit TempFile(KSFileSys fs) : fs_(fs), path_(KSFileSysGetTempPathName(fs, nullptr)) {
    Require(path_, kErrNoMemory);
  }
  ~TempFile() {
    Close();
    KSFileSysRemove(fs_, path_);
    KSFileSysReleasePathName(fs_, path_);
  }
  KSStm OpenWrite() {
    RaiseIfError(KSFileSysOpenFile(fs_, path_, kKSFileWrite | kKSFileCreate, &file_));
    stream_ = KSFileStmWrOpen(file_, 0);
    Require(stream_, kErrNoMemory);
    return stream_;
  }
  // Closing flushes: a failed flush is a failed write.
  void Close() {
    if (stream_) {
      const int32_t closed = KSStmClose(std::exchange(stream_, nullptr));
      if (closed != 0 && std::uncaught_exceptions() == 0) {
        KSFileClose(std::exchange(file_, nullptr));
        Raise(kErrFileWrite);
      }
    }
    if (file_) {
      const KSErrorCode error = KSFileClose(std::exchange(file_, nullptr));
      if (std::uncaught_exceptions() == 0) RaiseIfError(error);
    }
  }
  KSFileSys fs() const { return fs_; }
  KSPathName path() const { return path_; }

 private:
  KSFileSys fs_;
  KSPathName path_;
  KSFile file_ = nullptr;
  KSStm stream_ = nullptr;
};

}  // namespace

// The PostScript road of ZolfPrintDoc.
void ZolfPrintDocPS(PDDoc doc, ZolfPrintDocParams& params, const PDSeparationSpec* separation,
                    bool to_printer, PrintInterface* given) {
  Require(doc, kErrBadParameter);
  const KSFileSys fs = KSGetTempFileSys();
  PDPrintSettings s{};
  if (params.settings) {
    std::memcpy(&s, params.settings,
                std::min<uint64_t>(params.settings->size, sizeof(PDPrintSettings)));
  }
  s.size = sizeof(PDPrintSettings);
  const uint16_t mode = s.outputMode;
  const bool eps = mode != kPDOutputPostScript;
  const bool preview = mode == kPDOutputEPSPreview || mode == kPDOutputEPSPreview2;
  // A printer's road has let its job print, as a bitmap when the document grants printing only
  // at low quality.
  if (!to_printer) PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  if (eps) {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpExport);
  } else {
    s.printPageContent = 1;
  }
  s.separations = 0;
  s.eps = eps;
  if (eps) s.keepMedia = 0;
  if (s.gradientDPI == 0) s.gradientDPI = 150;
  ApplyQuality(s, params.quality);

  PDPrintParams job{};
  job.size = sizeof(PDPrintParams);
  job.doc = doc;
  job.settings = &s;
  job.separation = const_cast<PDSeparationSpec*>(separation);
  if (s.rotateAndCenter) s.center = s.autoRotate = 1;
  if (params.cancelProc) job.cancel = CancelTest;
  if (HasClients(kPDDocCallOPIHandler)) job.opi = CallOPIHandler;
  if (params.size > 224 && params.options) {
    void* const* option = static_cast<void* const*>(params.options);
    if (option[1]) job.fontFilter = reinterpret_cast<PDPrintFontFilterProc>(option[1]);
  }

  std::unique_ptr<TempFile> temp;
  OutputRecord out{params.outputStream, params.paperWidth, params.paperHeight, &params};
  if (preview) {
    temp = std::make_unique<TempFile>(fs);
    out.stream = temp->OpenWrite();
  }
  Require(out.stream, kErrBadParameter);
  job.clientData = &out;
  job.outputStream = out.stream;
  if (!eps && !s.keepMedia && params.paperHeight > 0 && params.paperWidth > 0) {
    job.paperSize = PaperSize;
  }

  U16String name;
  if (params.size > 168 && params.docNameW) {
    name = params.docNameW;
  } else if (params.docName) {
    name = Utf16Of(TextFromPdfString(params.docName).get());
  } else {
    name = JobName(doc);
  }
  std::optional<PrintInterface> made;
  if (!given) made.emplace(true, true, name, u"");
  PrintInterface& iface = given ? *given : *made;
  const U16String label = JobName(doc);
  iface.BeginExport(eps, out.stream);
  if (params.size > 116 && params.copyCount) SetCopyCount(iface.job(), params.copyCount);
  if (params.size > 240 && params.ppdFile) {
    iface.SetPrinterDescriptionFile(Utf8Of(params.ppdFile));
    TranslatePPDFeatures(iface.job(), params.ppdFeatures);
  }
  iface.client_params = &job;
  // A printer's runner tells the job's progress to the interface's session for the run: the
  // interface outlives the job's parameters.
  std::optional<InstalledProgress> progress;
  if (given) progress.emplace(iface.job(), MakeRef<PrintProgress>(job).get());
  DescribeJob(iface, s, job, label, true, to_printer);

  PDPrintPageRange own;
  ClampRanges(s, PDDocGetNumPages(doc), eps, own);
  SetLogicalPages(iface, CountRangePages({s.ranges, static_cast<size_t>(s.numRanges)}));
  s.printInterface = &iface;
  const int32_t first_page = s.ranges[0].firstPage;
  PDDocPrintPages(&job);
  // The interface's session may still hold PostScript of a cancelled or failed page, which it
  // writes into the output when it goes: it goes before the temporary file closes.
  made.reset();
  if (preview) {
    temp->Close();
    WriteEpsWithPreview(doc, first_page, temp->fs(), temp->path(), params.outputStream);
  }
}

}  // namespace zolf::print

using namespace zolf;
using namespace zolf::print;

int32_t PDDocPrintPages(PDPrintParams* params) {
  return Guard([&] {
    Require(params, kErrBadParameter);
    return PrintPages(*params, nullptr);
  });
}

void ZolfPrintDoc(PDDoc doc, ZolfPrintDocParams* params) {
  Guard([&] {
    Require(params, kErrBadParameter);
    // Held until its log is read, whatever the job's procedures do with the caller's hold.
    PDDocAcquire(doc);
    const ScopeExit release([&] { Try([&] { PDDocRelease(doc); }); });
    PDDocErrLogClear(doc);
    PDOCRegisterFindOutAutoStatePrefProc(Always);
    KSErrorCode failed = kNoError;
    if (params->emitToPostScript) {
      ZolfPrintDocPS(doc, *params);
    } else {
      // A printer of the platform: a print that the document refuses is raised at once; any
      // other failure is told by the document's log.
      failed = Try([&] { ZolfPrintDocWin(doc, *params); });
      if (KSErrorNumber(failed) == KSErrorNumber(kErrNotPermitted)) Raise(failed);
    }
    // The first problem logged while printing, passing over the dash warning.
    for (int32_t i = 0, count = PDDocErrLogCount(doc); i < count; ++i) {
      KSErrorCode code = kNoError;
      char text[80];
      PDDocErrLogGet(doc, i, &code, text, sizeof text);
      // The GDI job's own failure, logged by its number alone, is told with its system.
      if (failed && code == GdiJobLoggedCode(failed)) Raise(GdiJobReportedCode(failed));
      if (code != kErrLogPassedOver) Raise(code);
    }
    RaiseIfError(doc->errors.unlogged_failure);
    // A failure that the log does not hold is a failure still.
    RaiseIfError(failed);
  });
}

void zolf::print::ZolfPrintDocToFile(PDDoc doc, KSPathName path, PDPrintSettings* settings) {
  Guard([&] {
    const KSFileSys fs = KSGetTempFileSys();
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(fs, path, kKSFileWrite | kKSFileCreate, &file));
    KSStm stream = KSFileStmWrOpen(file, 0);
    if (!stream) {
      KSFileClose(file);
      Raise(kErrNoMemory);
    }
    ZolfPrintDocParams params{};
    params.size = sizeof params;
    params.emitToPostScript = 1;
    params.settings = settings;
    params.outputStream = stream;
    const KSErrorCode error = Try([&] { ZolfPrintDocPS(doc, params); });
    const int32_t closed = KSStmClose(stream);
    const KSErrorCode close_error = KSFileClose(file);
    RaiseIfError(error);
    Require(closed == 0, kErrFileWrite);
    RaiseIfError(close_error);
  });
}
