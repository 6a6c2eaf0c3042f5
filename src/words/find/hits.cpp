#include "words/find/hits.h"

#include "words/find/items.h"

namespace zolf {

struct PDFindHitList : KSAlloc {
  struct Hit {
    uint16_t handler;
    PDFindHitRange range;
  };

  Vector<Hit> hits;
};

namespace {

constexpr uint16_t kVersionWithEmptyHits = 3;

void AddHit(PDFindHitList& list, uint16_t handler, PDFindHitRange added) {
  for (auto& [own_handler, range] : list.hits) {
    if (own_handler == handler && range.page == added.page && range.item == added.item &&
        range.first <= added.last + 1 && range.last >= added.first - 1) {
      range.first = std::min(range.first, added.first);
      range.last = std::max(range.last, added.last);
      return;
    }
  }
  list.hits.push_back({handler, added});
}

void AddWordAt(PDFindHitList* list, PDFindSession session, words::ItemKey key, uint16_t offset) {
  PDFindItems* items = PDFindSessionAcquireItems(session, key.page, key.handler, key.item);
  if (!items) return;
  const ScopeExit release([&] { PDFindItemsRelease(items); });
  const PDFindWord* word = PDFindItemsFindWord(items, key.handler, key.item, offset, nullptr);
  if (word) PDFindHitListAddWord(list, key.page, word);
}

}  // namespace

PDFindHitList* PDFindHitListNew() { return new PDFindHitList; }

void PDFindHitListFree(PDFindHitList* list) {
  Require(list);
  delete list;
}

void PDFindHitListAdd(PDFindHitList* list, int32_t page, uint16_t handler, uint16_t item,
                      uint16_t first, uint16_t count, PDFindSession session) {
  Require(list);
  if (session && handler >= session->handlers.size()) return;
  if (session && count == 0 && session->Handler(handler).procs.version < kVersionWithEmptyHits) {
    return AddWordAt(list, session, {page, handler, item}, first);
  }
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
  if (list->hits.empty()) return nullptr;
  if (handler == words::kFindAll) handler = list->hits.front().handler;
  const auto& [procs, instance] = session->Handler(handler);
  if (!procs.make_object_from_hits) return nullptr;
  Vector<PDFindHitRange> ranges;
  for (const PDFindHitList::Hit& hit : list->hits) {
    if (hit.handler == handler) ranges.push_back(hit.range);
  }
  return procs.make_object_from_hits(instance, ranges.data(), static_cast<int32_t>(ranges.size()),
                                     caller_value);
}

}  // namespace zolf
