#include "words/find/item_cache.h"

namespace zolf::words {
namespace {

// In ticks of 16 ms.
constexpr uint64_t kLifetime = 900;
constexpr uint64_t kPassInterval = 60;
constexpr uint64_t kLongPause = 301;

constexpr size_t kWordsAlwaysKept = 10000;

}  // namespace

std::span<PDFindWord> ItemRecord::WordsOf(uint16_t item) {
  if (item == key.item) return words;
  return std::span(words).subspan(starts[item], starts[item + 1u] - starts[item]);
}

ItemRecord* ItemCache::Find(ItemKey key) {
  if (const auto own = fresh_.find(key); own != fresh_.end()) return own->second;
  const auto whole = fresh_.find(ItemKey{key.page, key.handler, kFindAll});
  return whole != fresh_.end() && key.item < whole->second->item_count ? whole->second : nullptr;
}

ItemRecord& ItemCache::Add(ItemKey key, uint16_t item_count) {
  ItemRecord& record = records_.emplace_back(key, item_count);
  record.is_stale = true;  // until it can be found
  fresh_[key] = &record;
  record.is_stale = false;
  return record;
}

void ItemCache::Touch(ItemRecord& record) { record.expiry = clock_() + kLifetime; }

bool ItemCache::Release(ItemRecord& record) {
  if (--record.holders > 0) return false;
  Touch(record);
  return true;
}

void ItemCache::Release(std::span<ItemRecord* const> records) {
  bool left_idle = false;
  for (ItemRecord* record : records) left_idle |= Release(*record);
  if (left_idle) Expire();
}

// What a prefetch made and no one else holds is not kept for its age: its expiry is still unset.
void ItemCache::FinishPending(ItemRecord& record) {
  if (std::exchange(record.is_pending, false)) --record.holders;
}

void ItemCache::MakeStale(ItemRecord& record) {
  if (std::exchange(record.is_stale, true)) return;
  fresh_.erase(record.key);
  if (std::exchange(record.is_prefetched, false)) Release(record);
  FinishPending(record);
}

void ItemCache::MakeStale(uint16_t handler) {
  bool left_idle = false;
  for (ItemRecord& record : records_) {
    if (record.key.handler != handler || record.is_stale) continue;
    MakeStale(record);
    left_idle |= record.holders == 0;
  }
  if (left_idle) Expire();
}

void ItemCache::ReleasePrefetched() {
  bool left_idle = false;
  for (ItemRecord& record : records_) {
    if (std::exchange(record.is_prefetched, false)) left_idle |= Release(record);
  }
  if (left_idle) Expire();
}

void ItemCache::Expire() {
  const uint64_t now = clock_(), elapsed = now - last_pass_;
  if (elapsed < kPassInterval) return;
  last_pass_ = now;
  if (elapsed >= kLongPause) {
    pause_ = elapsed;
    pause_counts_until_ = now + kLifetime;
  }
  const uint64_t limit = now < pause_counts_until_ ? now - pause_ : now;

  // The words of a record count once it is read whole; the pass goes in the order of the records'
  // pages, handlers and items, so that which ones go does not hang on when each was made.
  const auto counted = [](const ItemRecord& record) {
    return record.IsComplete() ? record.words.size() : 0;
  };
  size_t cached_words = 0;
  for (const ItemRecord& record : records_) cached_words += counted(record);
  records_.sort([](const ItemRecord& a, const ItemRecord& b) { return a.key < b.key; });
  records_.remove_if([&](ItemRecord& record) {
    if (record.holders > 0) return false;
    if (record.key.page != last_page && cached_words >= kWordsAlwaysKept &&
        record.expiry <= limit) {
      MakeStale(record);
    }
    if (record.is_stale) cached_words -= counted(record);
    return record.is_stale;
  });
}

}  // namespace zolf::words
