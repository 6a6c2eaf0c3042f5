// Page edits, beyond zolf/page_edit.h.
#pragma once

#include "document/pages/page_tree.h"
#include "zolf/page_edit.h"

namespace zolf {

// As PDDocCreatePage, without notifications.
PDPage PDDocCreatePageQuiet(PDDoc doc, int32_t after, KSFixedRect media_box);
// Deletes pages that were inserted a moment ago, before any label moved. Needs no permission.
void UndoInsertion(PDDoc doc, PageRange pages);
// Deletes pages that the library made for work it is taking back, labels and all, as
// PDDocDeletePages does. Needs no permission: it only puts the document back as it was.
void DeleteOwnPages(PDDoc doc, int32_t first, int32_t last);

// Resolves kPDLastPage. Raises kErrBadParameter unless it is then a page or kPDBeforeFirstPage.
int32_t CheckInsertionPoint(PDDoc doc, int32_t after);

}  // namespace zolf
