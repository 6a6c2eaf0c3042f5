/* The flatten command: a document whose pages no longer use transparency. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/print.h"
#include "zolf/save.h"

/* The flattener is a private entry of the library's tables. */
enum { kFlattenTransparencySelector = 50 };

/* The table holds untyped entries, so the cast to this type is the only thing that tells the
   compiler how to pass the arguments; a change to the parameters here has to match the entry
   itself. */
typedef KSBool (*FlattenTransparency)(PDDoc doc, const FlattenerParams* params,
                                      const uint32_t* resources, float balance,
                                      KSBool suppress_tagging, int32_t first, int32_t last,
                                      uint32_t* replaced, FlattenerProgressProc progress,
                                      void* client_data);

int RunFlatten(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  /* Compared before any page is touched, so a refused OUT costs no work. */
  if (KSFileIsSame(PDDocGetFile(doc), PathOf(options->operands[1]), NULL)) {
    Report(kNoError, "flatten writes a new file, so OUT cannot be %s", options->operands[0]);
    return kExitFailure;
  }
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("ZolfPriv"), 0);
  const FlattenTransparency flatten = (FlattenTransparency)table[kFlattenTransparencySelector];
  /* Zeros take the flattener's defaults: 150 and 300 pixels per inch. */
  FlattenerParams params;
  memset(&params, 0, sizeof params);
  /* Set after the memset, which would otherwise clear it. */
  params.size = sizeof params;
  params.clipComplexRegions = 1;
  const uint32_t resources[9] = {0};
  uint32_t replaced = 0;
  /* The separate flag tells an explicit balance of 0 from none given, which becomes 100. */
  const float balance = options->balance_given ? (float)options->balance : 100.0f;
  /* A false result returns before the save, so OUT is not written. The last argument is the label
     that the progress callback receives as its client data. */
  if (!flatten(doc, &params, resources, balance, false, first, last, &replaced, FlattenProgress,
               "flattening")) {
    Report(kNoError, "the flattening stopped; the document is as it was");
    return kExitFailure;
  }
  ReportProblems(doc);
  PDDocSaveParams save = {.size = sizeof save,
                          .targetPath = PathOf(options->operands[1]),
                          .targetFileSys = KSGetDefaultFileSys(),
                          .progress = ProgressMonitor(),
                          .progressData = "saving"};
  /* A full save writes the whole document anew, and the second flag leaves out objects that
     nothing refers to any longer. */
  save.flags = kPDSaveFull | kPDSaveCollectGarbage;
  PDDocSaveWithParams(doc, &save);
  printf("pages flattened: %u\n", replaced);
  return kExitSuccess;
}
