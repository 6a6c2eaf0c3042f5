/* zolf-demo selectors: where each annotation points inside the structure, one line an annotation,
 * found from the page's content and stored under "VRNL_FT-Annot"; with OUT the document is saved
 * with them. The element is named by the id the HTML package gives it. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/dynamic_view.h"
#include "zolf/page.h"
#include "zolf/save.h"

/* Prints the structure position of each valid annotation and, when a second operand is given,
   saves the document afterwards. RunSelectors reads the raw arguments itself, then walks the pages
   and hands each annotation to AnchorOne, which computes the selector and passes it to
   PrintSelector. Errors are caught at two levels, so a bad annotation costs one line and an
   unreadable page costs that page, and the walk goes on. */
static void PrintElement(const char* label, CosObj element) {
  if (CosObjGetType(element) == kCosNull) {
    printf(" %s none", label);
  } else {
    printf(" %s VRNL_Obj_%u", label, CosObjGetID(element));
  }
}

static void PrintSelector(int page, int index, PDAnnot annot, const DVStructSelector* selector) {
  const KSAtom subtype = PDAnnotGetSubtype(annot);
  printf("page %d annot %d %s kind %d", page, index,
         subtype == KSAtomNull ? "none" : KSAtomGetString(subtype), selector->kind);
  PrintElement("start", selector->start_element);
  /* Kinds 1 and 2 carry an end and offsets, kinds 2 and 3 a point, so kind 2 prints both groups
     and any other kind just its start. */
  if (selector->kind == 1 || selector->kind == 2) {
    PrintElement("end", selector->end_element);
    printf(" offsets %d %d", selector->start_offset, selector->end_offset);
  }
  if (selector->kind == 2 || selector->kind == 3) {
    printf(" point %g %g", selector->left_offset, selector->bottom_offset);
  }
  printf("\n");
}

/* Computes and prints the annotation's selector; false when it cannot be had. */
static bool AnchorOne(int page, int index, PDAnnot annot) {
  bool anchored = false;
  KS_TRY {
    const CosObj info = DVAnnotStructSelector(annot);
    if (CosObjGetType(info) != kCosNull) {
      DVStructSelector selector;
      /* Zeroed first, so a field that the reader does not fill prints as 0 and not as stack
         contents. */
      memset(&selector, 0, sizeof selector);
      DVStructInfoReadSelector(info, &selector);
      PrintSelector(page, index, annot, &selector);
      anchored = true;
    }
  }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning: page %d annot %d has no selector", page, index); }
  KS_END_TRY
  return anchored;
}

int RunSelectors(const Options* options) {
  /* The caller's options are read-only, so a password found here goes into a copy. */
  Options opening = *options;
  const char* operands[2];
  int count = 0;
  for (int i = 0; i < options->raw_count; ++i) {
    /* As the last argument, "--password" has no value and falls to the next branch, which refuses
       it. */
    if (strcmp(options->raw[i], "--password") == 0 && i + 1 < options->raw_count) {
      opening.password = options->raw[++i];
    } else if (strncmp(options->raw[i], "--", 2) == 0 || count == 2) {
      /* -1 marks an unknown option or a third operand, and fails the count test below. */
      count = -1;
      break;
    } else {
      operands[count++] = options->raw[i];
    }
  }
  if (count != 1 && count != 2) {
    Report(0, "usage: zolf-demo selectors FILE [OUT]");
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(operands[0], &opening);
  for (int p = 0; p < PDDocGetNumPages(doc); ++p) {
    /* The mark lies outside the try block, so the release below runs whether or not the page
       raised. */
    const size_t mark = OwnedMark();
    KS_TRY {
      PDPage page = AcquirePage(doc, p);
      for (int32_t i = 0; i < PDPageGetNumAnnots(page); ++i) {
        PDAnnot annot = PDPageGetAnnot(page, i);
        if (PDAnnotIsValid(annot)) AnchorOne(p + 1, i + 1, annot);
      }
    }
    KS_HANDLER { Report(KS_ERROR_CODE, "warning: page %d cannot be read", p + 1); }
    KS_END_TRY
    ReleaseTo(mark);
  }
  ReportProblems(doc);
  if (count == 2) {
    PDDocSaveParams params = {.size = sizeof params,
                              .flags = kPDSaveFull,
                              .targetPath = PathOf(operands[1]),
                              .targetFileSys = KSGetDefaultFileSys(),
                              .progress = ProgressMonitor(),
                              .progressData = "saving"};
    PDDocSaveWithParams(doc, &params);
  }
  return kExitSuccess;
}
