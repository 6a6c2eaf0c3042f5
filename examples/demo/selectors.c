/* zolf-demo selectors: where each annotation points inside the structure, one line an annotation,
 * read from the anchors the document stores. The element is named by the id the HTML package
 * gives it. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/cos.h"
#include "zolf/dynamic_view.h"
#include "zolf/page.h"

static void PrintElement(const char* label, CosObj element) {
  if (CosObjGetType(element) == kCosNull) return;
  printf(" %s VRNL_Obj_%u", label, CosObjGetID(element));
}

static void PrintSelector(int page, int index, PDAnnot annot, const DVStructSelector* selector) {
  printf("page %d annot %d %s kind %d", page, index, KSAtomGetString(PDAnnotGetSubtype(annot)),
         selector->kind);
  PrintElement("start", selector->start_element);
  if (selector->kind == 1 || selector->kind == 2) {
    PrintElement("end", selector->end_element);
    printf(" offsets %d %d", selector->start_offset, selector->end_offset);
  }
  if (selector->kind == 2 || selector->kind == 3) {
    printf(" point %g %g", selector->left_offset, selector->bottom_offset);
  }
  printf("\n");
}

int RunSelectors(const Options* options) {
  if (options->raw_count != 1) {
    if (options->raw_count == 2) {
      Report(0, "selectors: computing and saving selectors is not built yet");
      return kExitFailure;
    }
    Report(0, "usage: zolf-demo selectors FILE");
    return kExitUsage;
  }
  PDDoc doc = OpenDocument(options->raw[0], options);
  int unanchored = 0;
  for (int p = 0; p < PDDocGetNumPages(doc); ++p) {
    size_t mark = OwnedMark();
    PDPage page = AcquirePage(doc, p);
    for (int32_t i = 0; i < PDPageGetNumAnnots(page); ++i) {
      PDAnnot annot = PDPageGetAnnot(page, i);
      if (!PDAnnotIsValid(annot)) continue;
      DVStructSelector selector;
      memset(&selector, 0, sizeof selector);
      if (!DVAnnotHasStructInfo(annot) ||
          !DVStructInfoReadSelector(DVAnnotGetStructInfo(annot), &selector)) {
        ++unanchored;
        continue;
      }
      PrintSelector(p + 1, i + 1, annot, &selector);
    }
    ReleaseTo(mark);
  }
  if (unanchored) Report(0, "%d annotations carry no stored selector", unanchored);
  ReportProblems(doc);
  return kExitSuccess;
}
