// Inserting a blank page.
#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/labels/ranges.h"
#include "document/pages/page_change.h"
#include "document/pages/page_edit.h"
#include "document/pages/page_tree_edit.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

void InsertBlankPage(PDDoc doc, int32_t after, const KSFixedRect& media_box) {
  PDDocResetLinearizedReader(doc);
  // The dictionary starts with /Type alone and gets its /MediaBox next, so both are there before
  // the page enters the tree.
  const CosDict page =
      CosDict::New(doc->cos, {{atoms::Type, CosValue::Name(atoms::Page)}}, CosKind::kIndirect);
  CosDictPutFixedRect(doc->cos, page, atoms::MediaBox, media_box);
  const CosObj pages[] = {page};
  // The new page takes the number after its predecessor: with `after` 2 it becomes page 3, and the
  // cached pages from 3 on move up by one. The labels are told the predecessor's number instead.
  PDPageTreeInsertPages(doc, after + 1, pages);
  ShiftCachedPages(doc, after + 1, 1);
  UpdateLabelsAfterInsertion(doc, after, 1);
}

PDPage CreatePage(PDDoc doc, int32_t after, const KSFixedRect& media_box, bool notify) {
  after = CheckInsertionPoint(doc, after);
  const int32_t old_count = PDDocGetNumPages(doc);
  PDDocInsertPagesExRec insertion = {
      .size = sizeof insertion, .destDoc = doc, .insertAfter = after};
  if (notify) NotifyWillInsertPages(insertion);
  // The error is held back so that listeners who heard of the coming insertion also hear how it
  // ended; it is raised once they have.
  insertion.error = Try([&] { InsertBlankPage(doc, after, media_box); });
  if (notify) {
    NotifyDidInsertPages(insertion);
    NotifyDidChangePages(doc, kPDPagesInserted, {after, after + 1}, insertion.error);
  }
  // Word finders are told of a quiet insertion too.
  NotifyWordFinders(doc, kPDPagesInserted, {after + 1, old_count + after}, insertion.error);
  if (notify) Broadcast(kPDDocDidChangeThumbs, doc);
  RaiseIfError(insertion.error);
  return PDDocAcquirePage(doc, after + 1);
}

}  // namespace

int32_t CheckInsertionPoint(PDDoc doc, int32_t after) {
  const int32_t count = PDDocGetNumPages(doc);
  // In a document of 5 pages this gives 4, which is also the greatest number accepted below; 5
  // raises.
  if (after == kPDLastPage) return count - 1;
  Require(after >= kPDBeforeFirstPage && after < count);
  return after;
}

PDPage PDDocCreatePageQuiet(PDDoc doc, int32_t after, KSFixedRect media_box) {
  return CreatePage(doc, after, media_box, /*notify=*/false);
}

}  // namespace zolf

PDPage PDDocCreatePage(PDDoc doc, int32_t after, KSFixedRect media_box) {
  return Guard([&] { return CreatePage(doc, after, media_box, /*notify=*/true); });
}
