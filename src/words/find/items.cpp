#include "words/find/items.h"

namespace zolf {

using namespace words;

struct PDFindItems : KSAlloc {
  PDFindItems(ItemCache& owner, int32_t number) : cache(owner), page(number) {}
  ~PDFindItems() { cache.Release(records); }

  ItemCache& cache;
  const int32_t page;
  Vector<const PDFindWord*> words;
  Vector<ItemRecord*> records;
};

namespace {

// So many items share one record.
constexpr uint16_t kManyItems = 5;

struct ItemReader {
  _t_PDFindSession& session;
  ItemRecord& record;
  uint16_t item;
  PDFindWordInfo text_info = {};
};

KSBool AddWord(PDWordFinder, PDWord word, const PDFindWordInfo* info, void* client_data) {
  if (!word || word->Text(kPDCharIgnorable).empty()) return true;
  if (!client_data || !word->Has2(kPDWordUnicode)) return false;
  const ItemReader& reader = *static_cast<ItemReader*>(client_data);
  PDFindWord& added = reader.record.words.emplace_back(
      MakeFindWord(*word, info, reader.session.flags & kFindSwapsBytes, reader.record.store));
  added.handler = reader.record.key.handler;
  added.item = reader.item;
  return true;
}

KSBool AddWordOfText(PDWordFinder finder, PDWord word, int32_t, void* reader) {
  return AddWord(finder, word, &static_cast<ItemReader*>(reader)->text_info, reader);
}

bool ReadItem(ItemReader reader) {
  const _t_PDFindSession& session = reader.session;
  const auto& [procs, instance] = session.Handler(reader.record.key.handler);
  const int32_t page = reader.record.key.page;
  if (!instance) return true;
  if (procs.enum_item_words) {
    return procs.enum_item_words(instance, session.flags, page, reader.item, Guarded<AddWord>,
                                 &reader);
  }
  if (!procs.get_item_text) return true;
  const char16_t* text = nullptr;
  const uint32_t size =
      procs.get_item_text(instance, session.flags, page, reader.item, &text, &reader.text_info);
  return PDWordFinderEnumWordsStr(session.finder.get(), text, size, 0, AddWordOfText, &reader);
}

// A record that could not be read is of no further use.
void ReadNextItem(_t_PDFindSession& session, ItemRecord& record) {
  ScopeExit discard([&] { session.cache.MakeStale(record); });
  const auto item = record.key.item == kFindAll ? static_cast<uint16_t>(record.starts.size() - 1)
                                                : record.key.item;
  Require(ReadItem({session, record, item}), kErrEnumerationCanceled);
  record.starts.push_back(record.words.size());
  discard.Dismiss();
}

// Calls `visit` with the record of each item that is asked for, until it answers false.
bool ForEachRecord(_t_PDFindSession& session, ItemKey asked,
                   FunctionRef<bool(ItemRecord&, uint16_t)> visit) {
  const uint16_t count = PDFindSessionGetItemCount(&session, asked.page, asked.handler);
  const auto visit_item = [&](uint16_t item) {
    const ItemKey key{asked.page, asked.handler, item};
    ItemRecord* known = session.cache.Find(key);
    return visit(known ? *known : session.cache.Add(key, item == kFindAll ? count : 1), item);
  };
  if (asked.item != kFindAll) return asked.item >= count || visit_item(asked.item);
  if (count >= kManyItems) return visit_item(kFindAll);
  for (uint16_t item = 0; item < count; ++item) {
    if (!visit_item(item)) return false;
  }
  return true;
}

PDFindItems* Acquire(_t_PDFindSession& session, int32_t page, uint16_t item,
                     FunctionRef<bool(uint16_t handler)> is_wanted) {
  if (!session.HasPage(page)) return nullptr;
  auto items = std::make_unique<PDFindItems>(session.cache, page);
  const auto hold = [&](ItemRecord& found, uint16_t number) {
    ItemRecord* record = &found;
    // A record that a prefetch left half read is read on, whether or not the prefetch still holds
    // it. Should its handler give up, the record is stale, and a new one reads the items again.
    if (record->IsHalfRead()) {
      const KSErrorCode code = Try([&] {
        while (!record->IsComplete()) ReadNextItem(session, *record);
      });
      Require(code == kNoError || code == kErrEnumerationCanceled, code);
      if (code) record = &session.cache.Add(record->key, record->item_count);
    }
    // Held while it is read, so that a failure gives it back.
    items->records.push_back(record);
    ++record->holders;
    while (!record->IsComplete()) ReadNextItem(session, *record);
    const std::span<PDFindWord> words = record->WordsOf(number);
    if (words.empty()) {
      // Kept, but not held, by a result that has none of its words.
      items->records.pop_back();
      --record->holders;
      session.cache.Touch(*record);
    }
    for (const PDFindWord& word : words) items->words.push_back(&word);
    return true;
  };
  for (uint16_t handler = 0; handler < session.handlers.size(); ++handler) {
    if (is_wanted(handler)) ForEachRecord(session, {page, handler, item}, hold);
  }
  session.cache.last_page = page;
  return items->words.empty() ? nullptr : items.release();
}

// Reads the record on until it is whole, while there is time. Answers whether it is; a failed read
// leaves it stale, and running out of time leaves it for the next prefetch to read on first.
// Only a prefetch lets go of the hold it keeps on a record while it is pending, also where a
// search has read the record whole since.
bool ReadOnInTime(_t_PDFindSession& session, ItemRecord& record, FunctionRef<bool()> is_late) {
  while (!record.IsComplete()) {
    if (Try([&] { ReadNextItem(session, record); })) return false;
    if (is_late()) {
      if (!record.IsComplete())
        session.pending = record.key;
      else
        session.cache.FinishPending(record);
      return false;
    }
  }
  session.cache.FinishPending(record);
  return true;
}

// Reads on the record that the last prefetch ran out of time on, if it is still there. Answers
// whether the prefetch may go on.
bool ReadPending(_t_PDFindSession& session, FunctionRef<bool()> is_late) {
  if (!session.pending) return true;
  ItemRecord* record = session.cache.Find(*std::exchange(session.pending, std::nullopt));
  return !record || ReadOnInTime(session, *record, is_late);
}

bool Prefetch(_t_PDFindSession& session, ItemKey asked, uint64_t deadline) {
  const auto is_late = [&] { return session.cache.Now() > deadline; };
  const auto& [procs, instance] = session.Handler(asked.handler);
  while (instance && procs.prepare_items && !procs.prepare_items(instance, asked.page)) {
    if (is_late()) return false;
  }
  return ForEachRecord(session, asked, [&](ItemRecord& record, uint16_t) {
    // One that it makes it holds until it is read whole; one it finds it marks as its own, and so
    // one it has made once that is read whole in time.
    if (record.IsUnread()) {
      record.is_pending = true;
      ++record.holders;
    } else if (!record.is_pending && !std::exchange(record.is_prefetched, true)) {
      ++record.holders;
    }
    if (!ReadOnInTime(session, record, is_late)) return false;
    if (!std::exchange(record.is_prefetched, true)) ++record.holders;
    return true;
  });
}

const PDFindItems& Checked(const PDFindItems* items) {
  Require(items);
  return *items;
}

}  // namespace

PDFindItems* PDFindSessionAcquireItems(PDFindSession session, int32_t page, uint16_t handler,
                                       uint16_t item) {
  // A handler the session does not have asks for nothing, and the page does not count as read.
  if (handler != kFindAll && handler >= Checked(session).handlers.size()) return nullptr;
  return Acquire(Checked(session), page, item,
                 [&](uint16_t number) { return handler == kFindAll || handler == number; });
}

PDFindItems* PDFindSessionAcquireItemsOf(PDFindSession session, int32_t page,
                                         const KSBool* wanted) {
  return Acquire(Checked(session), page, kFindAll,
                 [&](uint16_t number) { return !wanted || wanted[number]; });
}

void PDFindItemsRelease(PDFindItems* items) {
  Checked(items);
  delete items;
}

int32_t PDFindItemsGetPage(const PDFindItems* items) { return Checked(items).page; }

uint32_t PDFindItemsGetWordCount(const PDFindItems* items) {
  return static_cast<uint32_t>(Checked(items).words.size());
}

const PDFindWord* PDFindItemsGetNthWord(const PDFindItems* items, uint32_t index) {
  return index < PDFindItemsGetWordCount(items) ? items->words[index] : nullptr;
}

const PDFindWord* PDFindItemsFindWord(const PDFindItems* items, uint16_t handler, uint16_t item,
                                      uint16_t offset, uint32_t* index) {
  const auto& words = Checked(items).words;
  const auto found = std::ranges::find_if(words, [&](const PDFindWord* word) {
    return word->handler == handler && word->item == item && word->HasOffset(offset);
  });
  if (index) *index = found == words.end() ? 0 : static_cast<uint32_t>(found - words.begin());
  return found == words.end() ? nullptr : *found;
}

KSBool PDFindSessionPrefetch(PDFindSession session, int32_t page, uint16_t handler, uint16_t item,
                             uint32_t ticks) {
  const uint64_t deadline = Checked(session).cache.Now() + ticks;
  // What the last prefetch left half read comes first, whatever is asked for now.
  if (!ReadPending(*session, [&] { return session->cache.Now() > deadline; })) return false;
  if (!session->HasPage(page)) return true;
  for (uint16_t number = 0; number < session->handlers.size(); ++number) {
    if (handler != kFindAll && handler != number) continue;
    if (!Prefetch(*session, {page, number, item}, deadline)) return false;
  }
  return true;
}

void PDFindSessionReleasePrefetch(PDFindSession session) {
  Checked(session).cache.ReleasePrefetched();
}

}  // namespace zolf
