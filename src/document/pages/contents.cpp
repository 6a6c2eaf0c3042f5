/*
 * Reads and edits entries of a page dictionary and tells the rest of the library what changed. The
 * exported calls that add or remove resources and contents share one path: inside Guard,
 * EditableDict asks for permission and hands out the dictionary, the entry is changed, and
 * NotifyEdit reports it last. Where drawing content is discarded too, that comes before the
 * notice, so that a listener that draws again starts afresh. The functions within the namespace
 * have no Guard of their own, so an error raised in them goes on to their caller.
 */
#include "document/pages/contents.h"

#include <algorithm>

#include "document/document.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/pages/page_change.h"
#include "document/security/access.h"
#include "runtime/notifications.h"
#include "values/time/pdf_date.h"

using namespace zolf;

namespace zolf {
namespace {

// Whoever may change anything that shows on a page may change its contents.
CosDict EditableDict(PDPage page) {
  // One granted pair is enough: a document that allows nothing but filling in forms passes by its
  // kPDPermObjForm pair.
  static constexpr std::pair<PDPermObject, PDPermOperation> kSufficient[] = {
      {kPDPermObjPage, kPDPermOpAll},     {kPDPermObjLink, kPDPermOpAll},
      {kPDPermObjBookmark, kPDPermOpAll}, {kPDPermObjThumbnail, kPDPermOpAll},
      {kPDPermObjDoc, kPDPermOpInsert},   {kPDPermObjDoc, kPDPermOpModify},
      {kPDPermObjForm, kPDPermOpFillIn},  {kPDPermObjSignature, kPDPermOpFillIn}};
  const PDDoc doc = Checked(page).doc;
  // The check comes before the dictionary is handed out, so a caller that chains an edit on the
  // result writes nothing when permission is lacking.
  Require(std::any_of(std::begin(kSufficient), std::end(kSufficient),
                      [&](auto pair) { return IsPermitted(doc, pair.first, pair.second); }),
          kErrNotPermitted);
  return page->dict;
}

// Call it once the edit is done: both notices carry the error code 0, and a range whose first and
// last page are the same.
void NotifyEdit(PDPage page, PDPageChange change) {
  const PageRange range = {page->number, page->number};
  NotifyDidChangePages(page->doc, change, range, 0);
  NotifyWordFinders(page->doc, change, range, 0);
}

// A copy of inherited resources, so that the ancestor's stay as they are.
CosDict OwnResources(CosDict page) {
  // Only a page without an entry of its own takes a copy; after the first edit it has one, and
  // later edits work on that.
  if (!page.Has(atoms::Resources)) {
    if (const CosDict inherited = PDGetInheritedAttr(page, atoms::Resources).AsDict()) {
      page.Put(atoms::Resources, CosObjCopy(inherited, page.Doc(), false));
    }
  }
  return page.EnsureDict(atoms::Resources, CosKind::kIndirect);
}

bool HasSubtype(CosValue annot, KSAtom subtype) {
  return annot.AsDict().HasName(atoms::Subtype, subtype);
}

}  // namespace

KSAtom PDPageGetTabOrder(PDPage page) {
  return Checked(page).dict.FindName(atoms::Tabs).value_or(KSAtomNull);
}

void PDPageSetTabOrder(PDPage page, KSAtom order) {
  const int32_t number = Checked(page).number;
  // The write runs inside ChangePages, and the error that this returns is raised only after it is
  // through.
  RaiseIfError(ChangePages(page->doc, kPDPageTabOrderChanged, {number, number}, [&] {
    // In PDF a null value means the same as no entry, so the null atom clears the order.
    page->dict.Put(atoms::Tabs, order == KSAtomNull ? CosValue() : CosValue::Name(order));
  }));
}

bool PDPageHasPieceInfo(PDPage page) { return Checked(page).dict.Has(atoms::PieceInfo); }

void PDPageTouchLastModified(PDPage page) {
  // The object must live until the date is written: its scope is what keeps the write from
  // counting as a change.
  const IncidentalChange incidental(Checked(page).doc->cos);
  page->dict.PutString(atoms::LastModified, CurrentPdfDate());
}

bool PDPageHasPrinterMarkAnnot(PDPage page) {
  const CosArray annots = Checked(page).dict.FindArray(atoms::Annots);
  // A printer's mark may stand anywhere in the array, so the search goes on until one matches.
  return std::any_of(annots.begin(), annots.end(),
                     [](CosValue annot) { return HasSubtype(annot, atoms::PrinterMark); });
}

bool PDPageHasTrapNetAnnot(PDPage page) {
  const CosArray annots = Checked(page).dict.FindArray(atoms::Annots);
  return HasSubtype(annots[annots.size() - 1], atoms::TrapNet);
}

}  // namespace zolf

CosObj PDPageGetCosResources(PDPage page) {
  // The result may be an ancestor's dictionary, which other pages inherit as well, so a change
  // made through it can reach them too.
  return Guard([&] { return PDGetInheritedAttr(Checked(page).dict, atoms::Resources).handle(); });
}

void PDPageAddCosResource(PDPage page, const char* category, const char* name, CosObj resource) {
  Guard([&] {
    Require(category && name, kErrBadParameter);
    // For a page that inherits its resources, adding F1 under Font first gives the page its own
    // copy and then puts F1 there; its siblings do not see it.
    OwnResources(EditableDict(page)).EnsureDict(category).Put(name, resource);
    NotifyEdit(page, kPDPageResourceAdded);
  });
}

void PDPageRemoveCosResource(PDPage page, const char* category, const char* name) {
  Guard([&] {
    Require(category && name, kErrBadParameter);
    // Only the page's own resources are searched. An inherited one is not removed, and a missing
    // category ends the call with no notice.
    const CosDict resources = EditableDict(page).FindDict(atoms::Resources).FindDict(category);
    if (!resources) return;
    resources.Remove(name);
    DiscardDrawingContent(page);
    NotifyEdit(page, kPDPageResourceRemoved);
  });
}

void PDPageAddCosContents(PDPage page, CosObj contents) {
  Guard([&] {
    EditableDict(page).Put(atoms::Contents, contents);
    DiscardDrawingContent(page);
    NotifyEdit(page, kPDPageContentsReplaced);
  });
}

void PDPageRemoveCosContents(PDPage page) {
  Guard([&] {
    // Permission is asked for even when there is nothing to remove, since EditableDict runs before
    // the test.
    if (!EditableDict(page).Has(atoms::Contents)) return;
    page->dict.Remove(atoms::Contents);
    DiscardDrawingContent(page);
    NotifyEdit(page, kPDPageContentsRemoved);
  });
}

KSBool PDPageSetCosGroup(PDPage page, CosObj group) {
  return Guard([&] {
    const CosDict dict = Checked(page).dict;
    // Anything but a dictionary whose /Type is /Group is turned down, and the page stays as it
    // was.
    if (!CosValue(group).IsDict() || !CosDict(group).HasName(atoms::Type, atoms::Group))
      return false;
    dict.Put(atoms::Group, group);
    DiscardDrawingContent(page);
    return true;
  });
}

void PDPageNotifyContentsDidChange(PDPage page) { PDPageNotifyContentsDidChangeEx(page, true); }

void PDPageNotifyContentsDidChangeEx(PDPage page, KSBool invalidate) {
  Guard([&] {
    // The error code that Try returns is not used: a step that raises skips those after it, and
    // the caller does not hear of it.
    Try([&] {
      const PDDoc doc = Checked(page).doc;
      Broadcast(kPDPageContentsDidChange, page);
      // `invalidate` goes to these listeners alone; the flags, drawing content and resource cache
      // are cleared whatever its value.
      Broadcast(kPDPageContentsDidChangeEx, page, invalidate);
      PDPageClearFlags(page);
      DiscardDrawingContent(page);
      document_hooks::purge_resource_cache(doc);
    });
  });
}
