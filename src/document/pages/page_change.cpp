/*
 * Broadcasts page edits to listeners and word finders, and afterwards brings the numbers in the
 * cached page records back in line with the tree. After a plain insertion the new numbers follow
 * by arithmetic. After other changes each cached page is looked up again through its dictionary.
 */
#include "document/pages/page_change.h"

#include "document/document.h"
#include "document/hooks.h"
#include "runtime/notifications.h"

namespace zolf {

void NotifyWillChangePages(PDDoc doc, PDPageChange change, PageRange pages) {
  Broadcast(kPDDocWillChangePages, doc, change, pages.first, pages.last);
}

void NotifyDidChangePages(PDDoc doc, PDPageChange change, PageRange pages, KSErrorCode error) {
  Broadcast(kPDDocDidChangePages, doc, change, pages.first, pages.last, error);
}

void NotifyWordFinders(PDDoc doc, PDPageChange change, PageRange pages, KSErrorCode error) {
  document_hooks::notify_word_finders(doc, change, pages.first, pages.last, error);
}

void NotifyWillInsertPages(PDDocInsertPagesExRec insertion) {
  Broadcast(kPDDocWillInsertPages, insertion.destDoc, insertion.insertAfter, insertion.sourceDoc,
            insertion.fromPage, insertion.toPage);
  Broadcast(kPDDocWillInsertPagesEx, &insertion);
}

void NotifyDidInsertPages(PDDocInsertPagesExRec insertion) {
  Broadcast(kPDDocDidInsertPages, insertion.destDoc, insertion.insertAfter, insertion.sourceDoc,
            insertion.fromPage, insertion.toPage, insertion.error);
  Broadcast(kPDDocDidInsertPagesEx, &insertion);
}

void ShiftCachedPages(PDDoc doc, int32_t position, int32_t count) {
  // With 2 pages inserted at 3, the record numbered 2 stays as it is and the one numbered 3
  // becomes 5.
  doc->page_cache.Renumber(
      [&](PDPage page) { return page->number < position ? page->number : page->number + count; });
}

void PDDocRenumberCachedPages(PDDoc doc) {
  doc->page_count.reset();
  doc->pages_changed = true;
  doc->page_cache.Renumber([](PDPage page) {
    int32_t number = kNoPage;
    // A look-up that raises leaves kNoPage, so one damaged page does not stop the renumbering of
    // the others.
    Try([&] { number = PDPageTreeIndexOfPage(page->dict); });
    return number;
  });
}

}  // namespace zolf
