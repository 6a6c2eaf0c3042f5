// Telling listeners of a change to pages.
#pragma once

#include <cstdint>

#include "document/pages/page_tree.h"
#include "runtime/error.h"
#include "zolf/page_edit.h"

namespace zolf {

void NotifyWillChangePages(PDDoc doc, PDPageChange change, PageRange pages);
void NotifyDidChangePages(PDDoc doc, PDPageChange change, PageRange pages, KSErrorCode error);
// Word finders hear only of changes that move text.
void NotifyWordFinders(PDDoc doc, PDPageChange change, PageRange pages, KSErrorCode error);
// The plain and the extended notification, from the latter's record.
void NotifyWillInsertPages(PDDocInsertPagesExRec insertion);
void NotifyDidInsertPages(PDDocInsertPagesExRec insertion);

// Runs `edit` between the two notifications, and returns its error for the caller to raise.
template <typename Edit>
[[nodiscard]] KSErrorCode ChangePages(PDDoc doc, PDPageChange change, PageRange pages, Edit edit) {
  NotifyWillChangePages(doc, change, pages);
  const KSErrorCode error = Try(edit);
  NotifyDidChangePages(doc, change, pages, error);
  return error;
}

// Brings the page records up to date after `count` pages were inserted at `position`.
void ShiftCachedPages(PDDoc doc, int32_t position, int32_t count);
// The same after any change, by looking each page up in the tree.
void PDDocRenumberCachedPages(PDDoc doc);

}  // namespace zolf
