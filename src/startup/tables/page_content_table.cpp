// The "PagePDEContent" table.

#include "startup/tables/built_in_table.h"
#include "startup/tables/checked_entry.h"
#include "zolf/page_content.h"

namespace zolf::startup {

TableEntries PageContentEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDPageAcquirePDEContent),
      Direct(2, PDPageReleasePDEContent),
      Direct(3, PDPageSetPDEContent),
      Direct(4, PDPagePDEContentWasChanged),
      Direct(5, PDPageRegisterForPDEContentChanged),
      Direct(6, PDPageUnRegisterForPDEContentChanged),
      Direct(7, PDPageRegisterForPDEContentNotCached),
      Direct(8, PDPageUnRegisterForPDEContentNotCached),
      Direct(9, PDPageGetPDEContentFlags),
      Direct(10, PDPageSetPDEContentFlags),
      Direct(11, PDPageGetPDEContentFilters),
      Direct(12, PDPageSetPDEContentFilters),
      Direct(13, PDPageSuspendPDEContentChanged),
      Direct(14, PDPageResumePDEContentChanged),
      Direct(15, PDPageSetPDEContentCanRaise),
  };
  return entries;
}

// Reading a page's content asks for export, and a refusal gives null; writing it asks to modify.
TableEntries CheckedPageContentEntries() {
  static const TableEntry entries[] = {
      Asking<PDPageAcquirePDEContent, kPDPermObjDoc, kPDPermOpExport>(1),
      Requiring<PDPageSetPDEContentCanRaise, kPDPermObjDoc, kPDPermOpModify>(15),
  };
  return entries;
}

}  // namespace zolf::startup
