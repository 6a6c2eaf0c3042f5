// The words that a find session has read, kept so that a search can move back and forth.
#pragma once

#include <compare>
#include <span>

#include "values/time/clock.h"
#include "words/find/find_word.h"

namespace zolf::words {

// As the number of a handler or of an item.
inline constexpr uint16_t kFindAll = UINT16_MAX;

struct ItemKey {
  bool operator==(const ItemKey&) const = default;
  // clang-tidy 14 takes the comparison with 0 inside a defaulted <=> for a null pointer.
  // NOLINTNEXTLINE(modernize-use-nullptr)
  std::strong_ordering operator<=>(const ItemKey&) const = default;

  int32_t page;
  uint16_t handler;
  uint16_t item;  // or kFindAll
};

// The words of one item, or of all that a handler has on a page. They are read item by item.
struct ItemRecord {
  ItemRecord(ItemKey record_key, uint16_t items) : key(record_key), item_count(items) {}

  bool IsComplete() const { return starts.size() > item_count; }
  // A record is read whole when it is made, unless a prefetch ran out of time on it.
  bool IsHalfRead() const { return starts.size() > 1 && !IsComplete(); }
  bool IsUnread() const { return starts.size() == 1 && !IsComplete(); }
  std::span<PDFindWord> WordsOf(uint16_t item);

  const ItemKey key;
  const uint16_t item_count;
  Vector<size_t> starts = {0};  // the first word of each item that has been read, and their end
  Vector<PDFindWord> words;
  WordStore store;

  uint32_t holders = 0;
  bool is_prefetched = false;  // which counts as a holder
  bool is_pending = false;     // made by a prefetch, and held until it is read whole
  bool is_stale = false;
  uint64_t expiry = 0;  // a tick stamp
};

class ItemCache {
 public:
  // Ticks of 16 ms.
  using Clock = uint64_t (*)();

  // The record that has the item, unless that is stale. It may be incomplete.
  ItemRecord* Find(ItemKey key);
  ItemRecord& Add(ItemKey key, uint16_t item_count);

  // Starts the time after which a record without holders may go.
  void Touch(ItemRecord& record);
  // Whether that was its last holder.
  bool Release(ItemRecord& record);
  // Gives back one hold on each, and runs an expiry pass when one of them is left without.
  void Release(std::span<ItemRecord* const> records);
  // Gives back the hold of a record that a prefetch made, once it is read whole.
  void FinishPending(ItemRecord& record);
  void MakeStale(ItemRecord& record);
  void MakeStale(uint16_t handler);
  void ReleasePrefetched();
  // Frees stale records and, in a large cache, those long unused. It acts about once a second.
  void Expire();

  uint64_t Now() const { return clock_(); }
  void SetClock(Clock clock) { clock_ = clock; }

  int32_t last_page = 0;  // its records do not expire

 private:
  Clock clock_ = KSGetTickStamp;
  List<ItemRecord> records_;
  Map<ItemKey, ItemRecord*> fresh_;
  uint64_t last_pass_ = 0;
  // A long pause does not age the records: it is discounted for a while.
  uint64_t pause_ = 0, pause_counts_until_ = 0;
};

}  // namespace zolf::words
