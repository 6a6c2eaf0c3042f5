// Moving a page within its document.
#include <algorithm>

#include "document/document.h"
#include "document/labels/ranges.h"
#include "document/objects.h"
#include "document/pages/page_change.h"
#include "document/pages/page_tree_edit.h"
#include "document/security/access.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace {

void Relink(PDDoc doc, int32_t from, int32_t to) {
  const CosDict page = PDPageTreeFindPage(doc, from);
  Require(page.IsDict(), kErrBadPage);
  // Were the new place found unusable only after the removal, the page would be lost.
  PDPageTreeFindPage(doc, to);
  if (to > from && to + 1 < PDDocGetNumPages(doc)) PDPageTreeFindPage(doc, to + 1);

  const InheritedAttributes attributes(page);
  PDPageTreeRemovePages(doc, from, 1);
  const CosObj pages[] = {page};
  PDPageTreeInsertPages(doc, to, pages);
  attributes.ApplyGeometry(page);
  if (attributes.resources() &&
      PDGetInheritedAttr(page, atoms::Resources) != attributes.resources()) {
    page.Put(atoms::Resources, ShareOrCopy(attributes.resources(), doc->cos));
  }
}

int32_t NumberAfterMove(int32_t number, int32_t from, int32_t to) {
  if (number == from) return to;
  if (number > from) --number;
  return number >= to ? number + 1 : number;
}

}  // namespace

void PDDocMovePage(PDDoc doc, int32_t after, int32_t number) {
  Guard([&] {
    PDDocRequirePermission(&Checked(doc), kPDPermObjPage, kPDPermOpReorder);
    const int32_t count = PDDocGetNumPages(doc);
    Require(after >= kPDBeforeFirstPage && after < count && number >= 0 && number < count);
    const int32_t to = after >= number ? after : after + 1;

    PDDocResetLinearizedReader(doc);
    Broadcast(kPDDocWillMovePages, doc, after, number, number);
    KSErrorCode error = Try([&] { Relink(doc, number, to); });
    if (error) {
      PDDocRenumberCachedPages(doc);
    } else {
      doc->page_cache.Renumber(
          [&](PDPage page) { return NumberAfterMove(page->number, number, to); });
      error = Try([&] { UpdateLabelsAfterMove(doc, number, to); });
    }

    const PageRange affected = {std::min(number, to), std::max(number, to)};
    Broadcast(kPDDocDidMovePages, doc, to - 1, number, number, error);
    NotifyDidChangePages(doc, kPDPagesMoved, affected, error);
    NotifyWordFinders(doc, kPDPagesMoved, affected, error);
    Broadcast(kPDDocDidChangeThumbs, doc);
    RaiseIfError(error);
  });
}
