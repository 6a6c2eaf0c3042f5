/*
 * Collects search hits in a linked list and hands them to their handler. AddHit fills the head
 * node first; later hits widen one they touch or go to the end. Where a hit of no length stands
 * for a word, AddWordAt borrows the item's words from the session and adds that word's ranges.
 * PDFindSessionMakeObject then picks out one handler's hits.
 */
#include "words/find/hits.h"

#include "words/find/items.h"

namespace zolf {

namespace {

constexpr uint16_t kVersionWithEmptyHits = 3;

struct HitNode : PDFindHit, KSAlloc {};

void AddHit(PDFindHitList& list, uint16_t handler, PDFindHitRange added) {
  if (list.page == kEmptyHitListPage) {
    list.PDFindHit::operator=({added.page, handler, added.item, added.first, added.last, nullptr});
    return;
  }
  PDFindHit* tail = &list;
  for (PDFindHit* hit = &list; hit; hit = hit->next) {
    // The sums are made in int, so offsets 0 and 65535 do not wrap. Only one hit grows: with 5-6
    // and 10-11 listed, adding 7-9 gives 5-9 and leaves 10-11 apart.
    if (hit->handler == handler && hit->page == added.page && hit->item == added.item &&
        hit->first <= added.last + 1 && hit->last >= added.first - 1) {
      hit->first = std::min(hit->first, added.first);
      hit->last = std::max(hit->last, added.last);
      return;
    }
    tail = hit;
  }
  HitNode* node = new HitNode;
  node->PDFindHit::operator=({added.page, handler, added.item, added.first, added.last, nullptr});
  tail->next = node;
}

void AddWordAt(PDFindHitList* list, PDFindSession session, words::ItemKey key, uint16_t offset) {
  PDFindItems* items = PDFindSessionAcquireItems(session, key.page, key.handler, key.item);
  if (!items) return;
  // The word is held through items, so its ranges must be copied into the list before this runs.
  const ScopeExit release([&] { PDFindItemsRelease(items); });
  const PDFindWord* word = PDFindItemsFindWord(items, key.handler, key.item, offset, nullptr);
  if (word) PDFindHitListAddWord(list, key.page, word);
}

}  // namespace

PDFindHitList* PDFindHitListNew() {
  PDFindHitList* list = new PDFindHitList;
  // Page -1 stands for the document and can have hits, so an empty list needs another mark.
  list->PDFindHit::operator=({kEmptyHitListPage, 0, 0, 0, 0, nullptr});
  return list;
}

void PDFindHitListFree(PDFindHitList* list) {
  Require(list);
  for (PDFindHit* hit = list->next; hit;) {
    PDFindHit* next = hit->next;
    // Nodes are made as HitNode and the head as PDFindHitList; each is deleted as its own type,
    // since PDFindHit has no virtual destructor.
    delete static_cast<HitNode*>(hit);
    hit = next;
  }
  delete list;
}

void PDFindHitListAdd(PDFindHitList* list, int32_t page, uint16_t handler, uint16_t item,
                      uint16_t first, uint16_t count, PDFindSession session) {
  Require(list);
  if (session && handler >= session->handlers.size()) return;
  if (session && count == 0) {
    // The record decides, also for a handler that made no instance for this session.
    const PDFindHandlerRec& procs = session->Handler(handler).procs;
    if (!procs.create_instance) return;  // no handler bound to the item
    if (procs.version < kVersionWithEmptyHits)
      return AddWordAt(list, session, {page, handler, item}, first);
  }
  // The last offset is inclusive: 10 with a count of 3 becomes 10-12, and with a count of 0 it
  // becomes 10-9, an empty hit.
  AddHit(*list, handler, {page, item, first, static_cast<uint16_t>(first + count - 1)});
}

void PDFindHitListAddWord(PDFindHitList* list, int32_t page, const PDFindWord* word) {
  Require(list && word);
  for (const auto [first, last] : word->ranges)
    AddHit(*list, word->handler, {page, word->item, first, last});
}

void* PDFindSessionMakeObject(PDFindSession session, uint16_t handler, const PDFindHitList* list,
                              void* caller_value) {
  Require(session && list);
  if (list->page == kEmptyHitListPage) return nullptr;
  if (handler == words::kFindAll) handler = list->handler;
  const auto& [procs, instance] = session->Handler(handler);
  if (!instance || !procs.make_object_from_hits) return nullptr;
  Vector<PDFindHitRange> ranges;
  // Hits of other handlers are left out; if none remain, the procedure is still called, with a
  // count of 0.
  for (const PDFindHit* hit = list; hit; hit = hit->next) {
    if (hit->handler == handler) ranges.push_back({hit->page, hit->item, hit->first, hit->last});
  }
  return procs.make_object_from_hits(instance, ranges.data(), static_cast<int32_t>(ranges.size()),
                                     caller_value);
}

}  // namespace zolf
