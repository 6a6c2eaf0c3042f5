#include "interactive/annotations/review_cache.h"

#include <algorithm>

#include "document/document.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "interactive/annotations/annot.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/startup_code.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

namespace zolf {
namespace {

// The records are true whenever other listeners look: they hear last of what is to come, and first
// of what has happened.
constexpr int32_t kLastToHear = 2000;
constexpr int32_t kFirstToHear = -2000;

struct ReviewCache {
  static constexpr Layer kLayer = Layer::kInteractive;

  Map<int32_t, Ref<PageRelations>> by_page_number;
};

void DropRecordsFrom(PDDoc doc, int32_t first_page) {
  if (ReviewCache* cache = doc->slots.Find<ReviewCache>()) {
    auto& records = cache->by_page_number;
    records.erase(records.lower_bound(first_page), records.end());
  }
}

// The record that has the annotation; null if the change of `key` means nothing to any.
Ref<PageRelations> RecordConcerned(CosDict annot, KSAtom key) {
  if (key != atoms::NM && key != atoms::IRT && key != atoms::CreationDate) return nullptr;
  const PDDoc doc = FindDocument(annot);
  if (!doc || IsAttachedPopup(annot)) return nullptr;

  Ref<PageRelations> record;
  if (const CosDict page = annot.FindDict(atoms::P))
    Try([&] { record = RelationsOf(SmartPDPage(doc, PDPageTreeIndexOfPage(page))); });
  if (record && record->IsOnPage(annot)) return record;
  // /P is optional, and may be wrong.
  const auto& records = doc->slots.Get<ReviewCache>().by_page_number;
  for (const auto& [number, other] : records) {
    if (other->IsOnPage(annot)) return other;
  }
  // An annotation that has left its page is still tracked there until the record is built again.
  if (record && record->Tracks(annot)) return record;
  for (const auto& [number, other] : records) {
    if (other->Tracks(annot)) return other;
  }
  return nullptr;
}

void WillSave(PDDoc doc, const PDDocSaveParams* params, void*) {
  if (params && (params->flags & kPDSaveLinearized)) DropRecordsFrom(doc, 0);
}

void DidChangePages(PDDoc doc, PDPageChange, int32_t first, int32_t last, KSErrorCode, void*) {
  DropRecordsFrom(doc, std::min(first, last));
}

// The record must not be built with the newcomer on the page, or that would be renamed.
void WillAddAnnot(PDPage page, int32_t, PDAnnot, void*) { RelationsOf(page); }

void DidAddAnnot(PDPage page, PDAnnot annot, KSErrorCode error, void*) {
  if (!error && CosValue(annot).IsDict() && !IsAttachedPopup(annot))
    RelationsOf(page)->Arrive(annot);
}

void WillRemoveAnnot(PDPage page, int32_t index, void*) {
  RelationsOf(page)->Remove(PDPageGetAnnot(page, index));
}

void WillChangeAnnot(PDAnnot annot, KSAtom key, void*) {
  if (const Ref<PageRelations> record = RecordConcerned(annot, key)) record->Withdraw(annot);
}

void DidChangeAnnot(PDAnnot annot, KSAtom key, KSErrorCode, void*) {
  if (const Ref<PageRelations> record = RecordConcerned(annot, key)) record->Enter(annot);
}

}  // namespace

Ref<PageRelations> RelationsOf(PDPage page) {
  const PDDoc doc = Checked(page).doc;
  auto& records = doc->slots.Get<ReviewCache>().by_page_number;
  if (const auto found = records.find(page->number); found != records.end()) return found->second;
  const auto record = MakeRef<PageRelations>(doc, page->number);
  record->Build(page);
  return records[page->number] = record;
}

ZOLF_STARTUP_CODE void StartReviewUpkeep() {
  Subscribe(kPDDocWillSaveEx, WillSave);
  Subscribe(kPDDocDidChangePages, DidChangePages);
  Subscribe(kPDPageWillAddAnnot, WillAddAnnot, nullptr, kLastToHear);
  Subscribe(kPDPageDidAddAnnot, DidAddAnnot, nullptr, kFirstToHear);
  Subscribe(kPDPageWillRemoveAnnot, WillRemoveAnnot, nullptr, kLastToHear);
  Subscribe(kPDAnnotWillChange, WillChangeAnnot, nullptr, kLastToHear);
  Subscribe(kPDAnnotDidChange, DidChangeAnnot, nullptr, kFirstToHear);
}

}  // namespace zolf
