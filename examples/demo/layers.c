/* zolf-demo flatten-layers IN OUT: makes the layers permanent as the document's own view shows
 * them (what it hides is deleted, what it shows stays unmarked), drops the document's optional
 * content and saves OUT in full. A page whose content cannot be read keeps its layers, and the
 * document then keeps its optional content. */
#include <stdio.h>

#include "demo.h"
#include "zolf/content_layers.h"
#include "zolf/document.h"
#include "zolf/layers.h"
#include "zolf/permissions.h"
#include "zolf/save.h"

int RunFlattenLayers(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "flatten-layers writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  const bool had_layers = PDDocHasOC(doc);
  if (had_layers && PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, NULL) != kPDPermGranted) {
    Report(kNoError, "the document may not be modified, so its layers stay");
    return kExitFailure;
  }
  // A page that cannot be flattened keeps its layers, and the document its optional content; the
  // other pages are flattened and saved all the same, and the pages kept are named among the
  // problems.
  volatile bool changed = false;
  KS_TRY { changed = PDDocFlattenOC(doc, NULL); }
  KS_HANDLER { changed = (PDDocGetFlags(doc) & kPDDocIsModified) != 0; }
  KS_END_TRY
  ReportProblems(doc);
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(options->operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull | kPDSaveCollectGarbage;
  PDDocSaveWithParams(doc, &params);
  printf("layers: %s\n", !had_layers       ? "none"
                         : PDDocHasOC(doc) ? "kept on some pages"
                                           : "flattened");
  printf("content changed: %s\n", changed ? "yes" : "no");
  return kExitSuccess;
}
