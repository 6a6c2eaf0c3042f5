#include "print/windows/run_job.h"

#include <cstdio>

#include "attachments/file_system/containing.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "graphics/print/print_values.h"
#include "print/color_management.h"
#include "print/job_options.h"
#include "render/resources/color_settings.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zolf/notifications.h"
#include "zolf/page.h"
#include "zolf/preferences.h"

namespace zolf::print {
namespace {

bool Contiguous(std::span<const int32_t> pages) {
  for (size_t i = 1; i < pages.size(); ++i) {
    if (pages[i] != pages[i - 1] + 1) return false;
  }
  return true;
}

KSFloatRect ScaledCropBox(PDDoc doc, int32_t index) {
  KSFloatRect box{};
  PDPageGetCropBoxInUserUnits(SmartPDPage(doc, index), &box);
  return box;
}

// Whether every page has the crop box of the first, to the bit.
bool UniformSize(PDDoc doc, std::span<const int32_t> pages) {
  if (pages.empty()) return true;
  const KSFloatRect first = ScaledCropBox(doc, pages[0]);
  for (const int32_t index : pages.subspan(1)) {
    const KSFloatRect box = ScaledCropBox(doc, index);
    if (box.left != first.left || box.right != first.right || box.bottom != first.bottom ||
        box.top != first.top) {
      return false;
    }
  }
  return true;
}

// The document's name as the user knows it: a document that a portfolio of one hidden file shows
// in its place goes by the portfolio's.
U16String ShownName(const WinJob& job) {
  if (!PDCollectionIsHiddenSingleFile(PDDocGetOutermostPortfolio(job.doc))) return job.doc_name;
  const TextPtr path(KSTextNew());
  PDDocGetDisplayFilePath(job.doc, path.get());
  return U16String(Utf16Of(path.get()));
}

// The conversion to the printer's colours: its space as the destination and the default of its
// own family, the working spaces the defaults of the others.
void SetUpPrinterColors(PrintInterface& iface, const Ref<const vexel::ColorSpace>& printer) {
  vexel::ConversionOptionsDict& options = iface.color_options->dict;
  iface.destination = printer;
  for (const vexel::ColorFamily family :
       {vexel::ColorFamily::kGray, vexel::ColorFamily::kRgb, vexel::ColorFamily::kCmyk}) {
    SetDefaultSpace(options, WorkingSpace(family));
  }
  SetDefaultSpace(options, printer);
}

// Describes the document to the interface.
void DescribeDocument(WinJob& job, int32_t page_count) {
  vexel::ValueDict& params = job.iface->job();
  // A document that grants printing only at low quality prints as a coarse bitmap, and leaves
  // its Asian fonts to the printer.
  const bool full_quality = IsPermitted(job.doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  const bool as_bitmap = !full_quality || job.as_bitmap;
  const int32_t dpi = full_quality ? job.bitmap_dpi : kLowQualityDpi;
  if (!full_quality) job.asian_fonts_mode = 2;
  if (as_bitmap) job.xerox = false;
  SetDocumentName(params, ShownName(job));
  vexel::ConversionOptionsDict& options = job.iface->color_options->dict;
  if (job.preserve_black) options.Set(vexel::ConversionKey::kPreserveBlack, true);
  if (job.preserve_primaries_k) options.Set(vexel::ConversionKey::kPreservePrimariesK, true);
  if (job.preserve_primaries_cmyk) options.Set(vexel::ConversionKey::kPreservePrimariesCmyk, true);
  // A PostScript printer's runner sets up its colour management, emission and fonts from the
  // job's settings; the pages of another printer are told apart.
  if (!job.postscript_printer) {
    job.iface->pages_contiguous = Contiguous(job.pages);
    job.iface->pages_uniform_size = UniformSize(job.doc, job.pages);
  }
  SetLogicalPages(*job.iface, page_count);
  // A single page printed in copies by the library has nothing to collate.
  bool collate = job.copies > 1 && job.collate;
  if (collate && job.pages.size() == 1 && !job.printer_copies && !job.tiled) collate = false;
  SetMediaControl(params, job.reverse, collate, static_cast<int32_t>(job.copies),
                  job.printer_copies);
  if (as_bitmap || !job.postscript_printer) {
    SetUpPrinterColors(*job.iface,
                       job.printer_space ? job.printer_space : vexel::ColorSpace::DeviceRgb());
  }
  SetPrintAsBitmap(params, as_bitmap, dpi);
}

// While a job's runner prints, text is never greeked and large images are always drawn; both
// preferences are the thread's again when the runner is done, however it ends.
class PrintingPreferences {
 public:
  PrintingPreferences()
      : greek_level_(PDPrefGetGreekLevel()), show_large_images_(Prefs().show_large_images) {
    PDPrefSetGreekLevel(0);
    Prefs().show_large_images = true;
  }
  ~PrintingPreferences() {
    PDPrefSetGreekLevel(greek_level_);
    Prefs().show_large_images = show_large_images_;
  }
  PrintingPreferences(const PrintingPreferences&) = delete;
  PrintingPreferences& operator=(const PrintingPreferences&) = delete;

 private:
  int16_t greek_level_;
  KSBool show_large_images_;
};

}  // namespace

void SetPrintToFilePath(vexel::ValueDict& job, std::u16string_view path) {
  vexel::PrintPutUnicode(job, "WinPrintToFilePath", path);
}

std::optional<U16String> PrintToFilePath(const vexel::ValueDict& job) {
  const vexel::PrintUnicode* path = vexel::PrintGetUnicode(job, "WinPrintToFilePath", true);
  if (!path) return std::nullopt;
  return U16String(path->text);
}

int16_t RunJob(WinJob& job, FunctionRef<void(WinJob&)> runner) {
  if (!job.doc) return 0;
  // A PostScript printer takes the session's PostScript as it is exported.
  job.iface = std::make_unique<PrintInterface>(job.postscript_printer, job.postscript_printer,
                                               job.doc_name, job.user_name);
  SetDirectDrawing(job.iface->job(), HasClients(kPDPageDirectDrawToPlatform) && job.device_context);
  if (!job.output_file.empty()) SetPrintToFilePath(job.iface->job(), job.output_file);
  const auto page_count = static_cast<int32_t>(job.pages.size());
  if (page_count > 0) {
    DescribeDocument(job, page_count);
    const KSErrorCode error = Try([&] {
      const PrintingPreferences preferences;
      runner(job);
    });
    if (error) {
      LogHandledError(error, __FILE_NAME__, __LINE__);
      job.error = error;
      job.failed = true;
    }
  }
  if (!job.failed) return 0;
  if (!job.postscript_printer) Raise(job.error);
  return 1;
}

}  // namespace zolf::print
