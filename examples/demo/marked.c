/* zolf-demo marked FILE --page N: for each container of the page's content that carries a
 * marked-content identifier, outside forms and in content order, prints "tag mcid parent": the
 * parent is the object number of the structure element that owns it, or "-". A tag is written
 * as in PDF, with #xx for what a name cannot hold. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"

static char client;

static void PrintParent(CosObj page, PDEContainer container) {
  PDSElement parent = CosNewNull();
  KS_TRY { PDSMCGetParent(page, container, &parent); }
  KS_HANDLER { parent = CosNewNull(); }
  KS_END_TRY
  if (CosObjGetType(parent) == kCosNull) {
    printf("-\n");
  } else {
    printf("%d\n", (int)CosObjGetID(parent));
  }
}

/* A tag as it is written in PDF, so that one with white space or delimiters stays one word. */
static void PrintTag(const char* tag) {
  for (const unsigned char* c = (const unsigned char*)tag; *c; ++c) {
    if (*c < 0x21 || *c > 0x7e || strchr("#()<>[]{}/%", *c)) {
      printf("#%02X", *c);
    } else {
      putchar(*c);
    }
  }
}

static void PrintContainers(CosObj page, PDEContent content, int depth) {
  if (!content || depth > 256) return;
  const int32_t count = PDEContentGetNumElems(content);
  for (int32_t index = 0; index < count; ++index) {
    const PDEElement element = PDEContentGetElem(content, index);
    const PDEType type = PDEObjectGetType((PDEObject)element);
    if (type == kPDEContainer) {
      const PDEContainer container = (PDEContainer)element;
      const int32_t mcid = PDSMCGetMCID(container);
      if (mcid >= 0) {
        PrintTag(KSAtomGetString(PDEContainerGetMCTag(container)));
        printf(" %d ", (int)mcid);
        PrintParent(page, container);
      }
      PrintContainers(page, PDEContainerGetContent(container), depth + 1);
    } else if (type == kPDEGroup) {
      PrintContainers(page, PDEGroupGetContent((PDEGroup)element), depth + 1);
    }
  }
}

int RunMarked(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  if (options->first_page < 1 || options->first_page > PDDocGetNumPages(doc)) {
    Report(kNoError, "marked needs --page N, from 1 to %d", (int)PDDocGetNumPages(doc));
    return kExitUsage;
  }
  PDPage page = AcquirePage(doc, options->first_page - 1);
  const PDEContent content = PDPageAcquirePDEContent(page, &client);
  KS_TRY { PrintContainers(PDPageGetCosObj(page), content, 0); }
  KS_HANDLER {
    PDPageReleasePDEContent(page, &client);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  PDPageReleasePDEContent(page, &client);
  ReportProblems(doc);
  return kExitSuccess;
}
