#include "print/windows/run_job.h"

#include <cstdio>

#include "attachments/file_system/containing.h"
#include "document/security/access.h"
#include "print/job_options.h"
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
  PDPage page = PDDocAcquirePage(doc, index);
  KSFloatRect box{};
  const KSErrorCode error = Try([&] { PDPageGetCropBoxInUserUnits(page, &box); });
  PDPageRelease(page);
  RaiseIfError(error);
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

// Describes the document to the interface.
void DescribeDocument(WinJob& job, int32_t page_count) {
  vexel::ValueDict& params = job.iface->job();
  // A document that grants printing only at low quality prints as a coarse bitmap.
  const bool full_quality = IsPermitted(job.doc, kPDPermObjDoc, kPDPermOpPrintHigh);
  const bool as_bitmap = !full_quality || job.as_bitmap;
  const int32_t dpi = full_quality ? job.bitmap_dpi : kLowQualityDpi;
  SetDocumentName(params, ShownName(job));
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
  SetPrintAsBitmap(params, as_bitmap, dpi);
}

// Restores the greeking of text when the runner is done, however it ends.
class NoGreeking {
 public:
  NoGreeking() : level_(PDPrefGetGreekLevel()) { PDPrefSetGreekLevel(0); }
  ~NoGreeking() { PDPrefSetGreekLevel(level_); }
  NoGreeking(const NoGreeking&) = delete;
  NoGreeking& operator=(const NoGreeking&) = delete;

 private:
  int16_t level_;
};

}  // namespace

int16_t RunJob(WinJob& job, FunctionRef<void(WinJob&)> runner) {
  if (!job.doc) return 0;
  job.iface =
      std::make_unique<PrintInterface>(false, job.postscript_printer, job.doc_name, job.user_name);
  SetDirectDrawing(job.iface->job(), HasClients(kPDPageDirectDrawToPlatform) && job.device_context);
  const auto page_count = static_cast<int32_t>(job.pages.size());
  if (page_count > 0) {
    DescribeDocument(job, page_count);
    const KSErrorCode error = Try([&] {
      const NoGreeking greeking;
      runner(job);
    });
    if (error) {
      char line[128];
      std::snprintf(line, sizeof line, "HANDLER %s line %d (err 0x%x)\n", __FILE_NAME__, __LINE__,
                    static_cast<unsigned>(error));
      std::fputs(line, stderr);
      job.error = error;
      job.failed = true;
    } else {
      job.pages_printed += static_cast<uint32_t>(page_count);
    }
  }
  if (!job.failed) return 0;
  if (!job.postscript_printer) Raise(job.error);
  return 1;
}

}  // namespace zolf::print
