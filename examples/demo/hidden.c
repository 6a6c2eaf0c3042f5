/* zolf-demo hidden: the text that a page does not show, and whether a document has an XFA form.
 *
 *   hidden FILE [--pages A-B] [--remove OUT]   "page N: K hidden: TEXT" for each page
 *   hidden FILE --xfa                          "xfa: yes" or "xfa: no"
 *
 * K counts the hidden characters, white space aside; TEXT has one space between runs that do not
 * follow each other on the page. With --remove the hidden text is taken out of the pages and the
 * document is saved in full as OUT. */
#include <stdio.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/memory.h"
#include "zolf/save.h"
#include "zolf/text.h"

enum { kScanPageSelector = 379, kHasXFAFormsSelector = 414 };

typedef uint32_t (*ScanPageProc)(PDDoc doc, uint32_t page, uint16_t remove, KSText* hidden);
typedef KSBool (*HasXFAFormsProc)(PDDoc doc);

static void DestroyText(void* text) { KSTextDestroy(text); }

static HFT ServiceTable(void) {
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0);
  if (!table) KSRaise(kErrOutOfDateHFT);
  return table;
}

static int PrintHiddenText(PDDoc doc, const Options* options) {
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  const ScanPageProc scan = (ScanPageProc)ServiceTable()[kScanPageSelector];
  for (int page = first; page <= last; ++page) {
    const size_t mark = OwnedMark();
    KSText hidden = NULL;
    const uint32_t count = scan(doc, (uint32_t)page, options->remove != NULL, &hidden);
    const char* utf8 = "";
    if (hidden) {
      Own(hidden, DestroyText);
      utf8 = Own(KSTextGetUnicodeCopy(hidden, kKSUTF8), KSfree);
    }
    printf("page %d: %u hidden: %s\n", page + 1, count, utf8);
    ReleaseTo(mark);
  }
  if (!options->remove) return kExitSuccess;
  ReportProblems(doc);
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(options->remove),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(doc, &params);
  return kExitSuccess;
}

int RunHidden(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (!options->xfa) return PrintHiddenText(doc, options);
  const HasXFAFormsProc has_xfa = (HasXFAFormsProc)ServiceTable()[kHasXFAFormsSelector];
  printf("xfa: %s\n", has_xfa(doc) ? "yes" : "no");
  return kExitSuccess;
}
