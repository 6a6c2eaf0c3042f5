// Creating, inserting, replacing, moving and deleting pages.
//
// Each operation raises kErrNotPermitted when security forbids it, and kErrBadParameter for
// a range outside the document. Monitors and cancel procedures may be null.
#ifndef ZOLF_PAGE_EDIT_H_
#define ZOLF_PAGE_EDIT_H_

#include "zolf/page.h"
#include "zolf/progress.h"

#ifdef __cplusplus
extern "C" {
#endif

// Special page numbers and counts.
enum { kPDBeforeFirstPage = -1, kPDLastPage = -2, kPDAllPages = -3 };

// The second argument of the notifications PDDocWillChangePages and PDDocDidChangePages.
typedef uint16_t PDPageChange;
enum {
  kPDPagesInserted = 0,
  kPDPagesDeleted = 1,
  kPDPagesReplaced = 2,
  kPDPagesMoved = 3,
  kPDPageRotationChanged = 4,
  kPDPageCropBoxChanged = 5,
  kPDPageResourceAdded = 6,
  kPDPageResourceRemoved = 7,
  kPDPageContentsReplaced = 8,
  kPDPageContentsRemoved = 9,
  kPDPageMediaBoxChanged = 10,
  kPDPageBleedBoxChanged = 11,
  kPDPageTrimBoxChanged = 12,
  kPDPageArtBoxChanged = 13,
  kPDPageTabOrderChanged = 14
};

enum {
  PDInsertFlagBookmarks = 0x1,
  PDInsertFlagThreads = 0x2,
  // The whole source, whatever the range, with its bookmarks and named destinations.
  PDInsertFlagAll = 0x1000,
  // Either bit makes the notifications name the destination in place of the source.
  PDInsertFlagReportTarget = 0x2000 | 0x8000
};

// The argument of the notifications PDDocWillInsertPagesEx and PDDocDidInsertPagesEx.
typedef struct PDDocInsertPagesExRec {
  size_t size;
  PDDoc destDoc;
  int32_t insertAfter;
  PDDoc sourceDoc;  // null for a page that is created
  int32_t fromPage;
  int32_t toPage;
  uint16_t flags;
  KSErrorCode error;
} PDDocInsertPagesExRec;

// Inserts a blank page and returns it acquired.
ZOLF_API PDPage PDDocCreatePage(PDDoc doc, int32_t after, KSFixedRect media_box);
// Copies pages of `source`, which may be `doc`, with all that they refer to. Cancelling keeps the
// pages copied so far and is no error; when the copy fails, none are kept.
ZOLF_API void PDDocInsertPages(PDDoc doc, int32_t after, PDDoc source, int32_t first, int32_t count,
                               uint16_t flags, KSProgressMonitor monitor, void* monitor_data,
                               KSCancelProc cancel, void* cancel_data);
// Gives pages the contents, resources, boxes and rotation of pages of `source`. They keep their
// identity and annotations; with `merge_notes` they gain the source's text notes.
ZOLF_API void PDDocReplacePages(PDDoc doc, int32_t first, PDDoc source, int32_t source_first,
                                int32_t count, KSBool merge_notes, KSProgressMonitor monitor,
                                void* monitor_data, KSCancelProc cancel, void* cancel_data);
// Moves page `number` behind page `after`, both counted before the move.
ZOLF_API void PDDocMovePage(PDDoc doc, int32_t after, int32_t number);
// Deletes the pages from `first` to `last`. Acquired pages stay, and kErrPagesInUse is raised
// once the others are gone.
ZOLF_API void PDDocDeletePages(PDDoc doc, int32_t first, int32_t last, KSProgressMonitor monitor,
                               void* monitor_data);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_PAGE_EDIT_H_
