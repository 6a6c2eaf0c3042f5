/* The commands that take page content apart into elements and store it again:
 *
 *   rewrite IN OUT [--pages A-B]   each page of the range read into elements and written back
 */
#include <stdio.h>

#include "demo.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

/* The client that acquires pages' content; any address that is the demo's own will do. */
static char client;

static void SaveInFull(PDDoc doc, const char* path) {
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(path),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  params.flags2 = kPDSaveUncompressed;
  PDDocSaveWithParams(doc, &params);
}

/* Reads the page into elements and writes them back as its Contents and Resources. */
static void RewritePage(PDPage page) {
  PDPageAcquirePDEContent(page, &client);
  KS_TRY { PDPageSetPDEContentCanRaise(page, &client); }
  KS_HANDLER {
    PDPageReleasePDEContent(page, &client);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  PDPageReleasePDEContent(page, &client);
}

int RunRewrite(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "rewrite writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  int rewritten = 0;
  for (int index = first; index <= last; ++index) {
    const size_t mark = OwnedMark();
    /* A page that cannot be read into elements is left as it was. */
    KS_TRY {
      RewritePage(AcquirePage(doc, index));
      ++rewritten;
    }
    KS_HANDLER { Report(KS_ERROR_CODE, "page %d", index + 1); }
    KS_END_TRY
    ReleaseTo(mark);
    ShowProgress("rewriting", index - first + 1, last - first + 1);
  }
  ReportProblems(doc);
  SaveInFull(doc, options->operands[1]);
  printf("rewritten: %d of %d pages\n", rewritten, last - first + 1);
  return kExitSuccess;
}
