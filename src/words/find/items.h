// Reading the words of a page through a find session. All are function-table entries; a handler or
// an item may be kFindAll.
#pragma once

#include "words/find/session.h"

namespace zolf {

// Holds words, in the order of their handlers and items. Release it before its session.
struct PDFindItems;

// Null when there are no words. Raises kErrEnumerationCanceled when a handler gives up.
PDFindItems* PDFindSessionAcquireItems(PDFindSession session, int32_t page, uint16_t handler,
                                       uint16_t item);
// `wanted` has an entry for each of the session's handlers; null stands for all.
PDFindItems* PDFindSessionAcquireItemsOf(PDFindSession session, int32_t page, const KSBool* wanted);
void PDFindItemsRelease(PDFindItems* items);

int32_t PDFindItemsGetPage(const PDFindItems* items);
uint32_t PDFindItemsGetWordCount(const PDFindItems* items);
const PDFindWord* PDFindItemsGetNthWord(const PDFindItems* items, uint32_t index);
// The first word of the item that holds the offset, or null. `index` may be null.
const PDFindWord* PDFindItemsFindWord(const PDFindItems* items, uint16_t handler, uint16_t item,
                                      uint16_t offset, uint32_t* index);

// Reads ahead for up to `ticks` of 16 ms, and tells whether it got through. What it read is held
// until PDFindSessionReleasePrefetch.
KSBool PDFindSessionPrefetch(PDFindSession session, int32_t page, uint16_t handler, uint16_t item,
                             uint32_t ticks);
void PDFindSessionReleasePrefetch(PDFindSession session);

}  // namespace zolf
