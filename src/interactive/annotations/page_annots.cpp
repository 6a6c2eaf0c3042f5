// A page's list of annotations.
#include <algorithm>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "interactive/annotations/handlers.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace {

constexpr int32_t kNone = -1;

// The list is looked up afresh on each call, so it shows what listeners have changed in the
// meantime.
CosArray AnnotsOf(PDPage page) { return Checked(page).dict.FindArray(atoms::Annots); }

int32_t SequenceNumber(CosArray annots, PDAnnot wanted) {
  int32_t count = 0;
  for (const CosValue annot : annots) {
    PDAnnotHandler* handler = HandlerOf(annot);
    if (!handler || !handler->CountsInSequence) continue;
    // Only the lowest bit of the handler's answer is looked at.
    if (!(handler->CountsInSequence(handler, annot) & 1)) continue;
    ++count;
    // The comparison comes after the count, so numbers start at 1 and an annotation that is not
    // counted gets kNone even if it is listed. In a list of Link, Text, Text where only Text
    // counts, the last one is number 2 and the Link gives -1.
    if (CosObjEqual(annot, wanted)) return count;
  }
  return kNone;
}

// Listeners may have changed the list since `index` was valid. Answers where the annotation stood
// when it went, or `index` when it was gone already.
int32_t Unlist(PDPage page, int32_t index, CosDict annot) {
  if (annot.IsDict()) annot.Remove(atoms::IRT);
  const CosArray annots = AnnotsOf(page);
  // The old index is tried first, so that of an annotation listed twice the intended entry goes.
  // The search is for when the list has shifted.
  const int32_t stood = annots[index] == annot ? index : annots.IndexOf(annot).value_or(kNone);
  if (stood != kNone) annots.RemoveAt(stood);
  // A page keeps no empty Annots entry.
  if (annots.empty()) page->dict.Remove(atoms::Annots);
  return stood == kNone ? index : stood;
}

void NotifyRenumbered(PDPage page, int32_t first) {
  // The size and the entry are read again at each step, because a listener may add or remove
  // annotations during the broadcast.
  for (int32_t index = first; index < AnnotsOf(page).size(); ++index) {
    const CosValue annot = AnnotsOf(page)[index];
    if (annot.IsDict())
      Broadcast(kPDAnnotDidChange, annot.handle(), KSAtom{atoms::Sequence}, KSErrorCode{kNoError});
  }
}

}  // namespace

int32_t PDPageGetNumAnnots(PDPage page) {
  return Guard([&] { return AnnotsOf(page).size(); });
}

PDAnnot PDPageGetAnnot(PDPage page, int32_t index) {
  return Guard([&] { return AnnotsOf(page)[index].handle(); });
}

int32_t PDPageGetAnnotIndex(PDPage page, PDAnnot annot) {
  return Guard([&] { return AnnotsOf(page).IndexOf(annot).value_or(kNone); });
}

int32_t PDPageGetAnnotSequence(PDPage page, PDAnnot annot) {
  int32_t number = kNone;
  // A handler that raises while counting leaves the answer at -1.
  Try([&] { number = SequenceNumber(AnnotsOf(page), annot); });
  return number;
}

PDAnnot PDPageCreateAnnot(PDPage page, KSAtom subtype, const KSFixedRect* rect) {
  return Guard([&] {
    const CosDoc doc = Checked(page).doc->cos;
    Require(rect && subtype != KSAtomNull);
    const CosDict annot = CosDict::New(doc, CosKind::kIndirect);
    annot.PutName(atoms::Type, atoms::Annot);
    annot.PutName(atoms::Subtype, subtype);
    CosDictPutFixedRect(doc, annot, atoms::Rect, *rect);
    // Sent once Type, Subtype and Rect are in place, so listeners see a usable annotation. It is
    // not in the page's list yet; that is left to PDPageAddAnnot.
    Broadcast(kPDAnnotWasCreated, annot.handle(), page);
    return annot.handle();
  });
}

void PDPageAddAnnot(PDPage page, int32_t add_after, PDAnnot annot) {
  Guard([&] {
    const CosDict dict = Checked(page).dict;
    Broadcast(kPDPageWillAddAnnot, page, add_after, annot);
    // The array is fetched after the first notification, so its size takes in what listeners did.
    // An error is kept until the second notification has gone out with it.
    const KSErrorCode error = Try([&] {
      // Below kPDAnnotAtEnd the place is before the array, which the array itself refuses.
      const CosArray annots = dict.EnsureArray(atoms::Annots, CosKind::kIndirect);
      // With three annotations, adding after 0 puts the new one at index 1, and 3 or more puts it
      // at the end.
      const bool at_end = add_after == kPDAnnotAtEnd || add_after >= annots.size();
      annots.Insert(at_end ? annots.size() : add_after + 1, annot);
    });
    Broadcast(kPDPageDidAddAnnot, page, annot, error);
    RaiseIfError(error);
  });
}

PDAnnot PDPageAddNewAnnot(PDPage page, int32_t add_after, KSAtom subtype, const KSFixedRect* rect) {
  return Guard([&] {
    const PDAnnot annot = PDPageCreateAnnot(page, subtype, rect);
    PDPageAddAnnot(page, add_after, annot);
    return annot;
  });
}

void PDPageRemoveAnnot(PDPage page, int32_t index) {
  Guard([&] {
    Require(index >= 0 && index < AnnotsOf(page).size());
    // The handle is taken before listeners run, because afterwards the index may lead to another
    // annotation.
    const PDAnnot annot = AnnotsOf(page)[index];
    NoteContentRemoved(page->doc);
    Broadcast(kPDPageWillRemoveAnnot, page, index);
    // Listeners may have removed annotations before it (the comments of a 3D annotation), so
    // renumbering starts where it went: every annotation that followed it hears of its new number.
    int32_t first_renumbered = index;
    const KSErrorCode error =
        Try([&] { first_renumbered = std::min(index, Unlist(page, index, annot)); });
    // The index is the one the caller gave, which no longer leads to the annotation; the second
    // notification passes its handle instead.
    Broadcast(kPDPageDidRemoveAnnot, page, index, error);
    Broadcast(kPDPageDidRemoveAnnotEx, page, annot, error);
    RaiseIfError(error);
    // This comes after the error check, so a failed removal renumbers nothing.
    if (Prefs().annot_sequence_numbers) NotifyRenumbered(page, first_renumbered);
  });
}
