/* The command that places pages side by side:
 *
 *   nup IN OUT [--annotations]   sheet k holds pages 2k-1 and 2k, each as a form, bottoms aligned
 */
#include <stdio.h>

#include "demo.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_objects.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

/* The client that acquires the sheets' content. */
static char client;

static void CloseSheets(void* doc) { PDDocClose(doc); }

/* The crop box's width and height as the page is shown. */
static void ShownSize(PDPage page, KSFixed* width, KSFixed* height) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  const KSFixed w = box.right > box.left ? box.right - box.left : box.left - box.right;
  const KSFixed h = box.top > box.bottom ? box.top - box.bottom : box.bottom - box.top;
  const PDRotate rotate = PDPageGetRotate(page);
  const bool turned = rotate == 90 || rotate == 270;
  *width = turned ? h : w;
  *height = turned ? w : h;
}

/* Places `page` on the sheet's content, `offset` from the left. */
static void Place(PDEContent content, PDDoc sheets, PDPage page, KSFixed offset, uint32_t flags) {
  KSFixedRect crop;
  PDPageGetCropBox(page, &crop);
  const KSFixedMatrix matrix = {kKSFixedOne, 0, 0, kKSFixedOne, offset, 0};
  PDEContentAddPage(content, PDEContentGetNumElems(content) - 1, PDDocGetCosDoc(sheets), page,
                    &matrix, NULL, flags, &crop);
}

/* Places the page, or leaves its place empty and says so; false for a page left out. */
static bool PlaceOrLeave(PDEContent content, PDDoc sheets, PDPage page, KSFixed offset,
                         uint32_t flags) {
  bool placed = true;
  KS_TRY { Place(content, sheets, page, offset, flags); }
  KS_HANDLER {
    if (KS_ERROR_CODE == kErrNoMemory || KS_ERROR_CODE == kErrUserStop) KSRaise(KS_ERROR_CODE);
    Report(KS_ERROR_CODE, "page %d left out", (int)PDPageGetNumber(page) + 1);
    placed = false;
  }
  KS_END_TRY
  return placed;
}

/* Fills the sheet with the two pages, the right one null for an odd last page, and stores it.
 * Returns how many of them were left out. */
static int FillSheet(PDPage sheet, PDDoc sheets, PDPage left, PDPage right, KSFixed offset,
                     uint32_t flags) {
  PDEContent content = PDPageAcquirePDEContent(sheet, &client);
  int left_out = 0;
  KS_TRY {
    if (!PlaceOrLeave(content, sheets, left, 0, flags)) ++left_out;
    if (right && !PlaceOrLeave(content, sheets, right, offset, flags)) ++left_out;
    PDPageSetPDEContentCanRaise(sheet, &client);
  }
  KS_HANDLER {
    PDPageReleasePDEContent(sheet, &client);
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  PDPageReleasePDEContent(sheet, &client);
  return left_out;
}

static void ReleasePage(void* page) { PDPageRelease(page); }

int RunNup(const Options* options) {
  PDDoc source = OpenDocument(options->operands[0], options);
  PDDoc sheets = Own(PDDocCreate(), CloseSheets);
  const int count = PDDocGetNumPages(source);
  const uint32_t flags = options->annotations ? kPDEContentAddPageAllAnnots : 0;
  int left_out = 0;
  for (int first = 0; first < count; first += 2) {
    const size_t mark = OwnedMark();
    PDPage left = AcquirePage(source, first);
    PDPage right = first + 1 < count ? AcquirePage(source, first + 1) : NULL;
    KSFixed left_width, left_height, right_width = 0, right_height = 0;
    ShownSize(left, &left_width, &left_height);
    if (right) ShownSize(right, &right_width, &right_height);
    const KSFixed height = left_height > right_height ? left_height : right_height;
    const KSFixedRect media = {0, height, left_width + right_width, 0};
    PDPage sheet = Own(PDDocCreatePage(sheets, PDDocGetNumPages(sheets) - 1, media), ReleasePage);
    left_out += FillSheet(sheet, sheets, left, right, left_width, flags);
    ReleaseTo(mark);
    ShowProgress("placing", first / 2 + 1, (count + 1) / 2);
  }
  ReportProblems(source);
  PDDocSaveParams params = {.size = sizeof params,
                            .targetPath = PathOf(options->operands[1]),
                            .targetFileSys = KSGetDefaultFileSys(),
                            .progress = ProgressMonitor(),
                            .progressData = "saving"};
  params.flags = kPDSaveFull;
  PDDocSaveWithParams(sheets, &params);
  printf("sheets: %d\n", (count + 1) / 2);
  if (left_out > 0) printf("pages left out: %d\n", left_out);
  return kExitSuccess;
}
