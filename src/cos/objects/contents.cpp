/*
 * Keeps the members of each string, array or dictionary in one block, and the storage totals of
 * the document and its globals in step with it. Growth goes from AddEntry through Reserve to
 * SetCapacity, which takes the block from the pool or the allocator. A large dictionary's index
 * lies behind its entries and stores their positions, so it is rebuilt whenever the capacity
 * changes or entries move.
 */
#include "cos/objects/contents.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "runtime/error.h"

namespace zolf {
namespace {

constexpr uint64_t kLeastGrownCapacity = 4;
constexpr uint64_t kMaxMembers = INT32_MAX;

size_t MemberSize(const CosBody& body) {
  if (body.type == kCosDict) return sizeof(DictEntry);
  return body.type == kCosArray ? sizeof(CosObj) : 1;
}

// The index is at most half full.
size_t IndexSlots(const CosBody& body, uint32_t capacity) {
  // A capacity of 32 gives 64 slots, and 33 gives 128. The power of two lets SlotFor mask the
  // probe, and the empty slots end its search for an absent key.
  const bool indexed = body.type == kCosDict && capacity >= kLeastIndexedCapacity;
  return indexed ? std::bit_ceil(size_t{capacity} * 2) : 0;
}

size_t BlockSize(const CosBody& body, uint32_t capacity) {
  return capacity * MemberSize(body) + IndexSlots(body, capacity) * sizeof(uint32_t);
}

// Each slot holds one more than the position of an entry, or 0.
std::span<uint32_t> IndexOf(const CosBody& dict) {
  // Counted from the capacity, not the size, so that the index stays put while entries are added.
  void* start = dict.entries().data() + dict.capacity;
  return {static_cast<uint32_t*>(start), IndexSlots(dict, dict.capacity)};
}

// The slot that has the key, or else the empty one where it belongs.
uint32_t& SlotFor(const CosBody& dict, uint32_t key) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  const std::span<uint32_t> index = IndexOf(dict);
  for (size_t probe = (key * kGoldenRatio) >> 32;; ++probe) {
    uint32_t& slot = index[probe & (index.size() - 1)];
    // Removed keys keep their entry and slot; clearing one slot alone would cut off keys that were
    // placed beyond it.
    if (slot == 0 || dict.entries()[slot - 1].key() == key) return slot;
  }
}

void Account(CosDoc doc, size_t before, size_t after) {
  // For a smaller block the unsigned difference wraps, and adding it wraps the total back. This
  // needs totals no wider than size_t.
  doc->storage_used += after - before;
  doc->globals.storage_used += after - before;
}

// Drops the keys that were removed, if they take up half of a full dictionary.
void DropRemovedEntries(CosBody& dict) {
  // A null value marks a removed key, except in a weak entry, which stays.
  const auto is_removed = [](const DictEntry& e) { return e.value == kCosNullObj && !e.weak(); };
  const std::span<DictEntry> entries = dict.entries();
  // Of 32 entries, 15 removed ones are left alone and 16 are dropped.
  if (std::count_if(entries.begin(), entries.end(), is_removed) < dict.size / 2) return;
  const auto end = std::remove_if(entries.begin(), entries.end(), is_removed);
  dict.size = static_cast<uint32_t>(end - entries.begin());
  RebuildIndex(dict);
}

}  // namespace

size_t UsedBytes(const CosBody& body) { return body.size * MemberSize(body); }

size_t AccountedSize(const CosBody& body) {
  const bool counts = body.contents != nullptr && !body.Has(CosBody::kPinned);
  return counts ? BlockSize(body, body.capacity) : 0;
}

void SetCapacity(CosDoc doc, CosBody& body, uint32_t capacity) {
  if (capacity == 0) return;
  // Taken before the block and capacity change, as it is computed from both.
  const size_t before = AccountedSize(body);
  const size_t size = BlockSize(body, capacity);
  if (!body.contents) {
    void* pooled = doc->pool_contents ? doc->contents_pool.Allocate(size) : nullptr;
    body.Set(CosBody::kPooled, pooled != nullptr);
    body.contents = pooled ? pooled : KSmallocOrRaise(size);
  } else if (body.Has(CosBody::kPooled)) {
    // A block that grows leaves the pool.
    void* block = KSmallocOrRaise(size);
    // An old index may be copied along; RebuildIndex below overwrites it.
    std::memcpy(block, body.contents, std::min(size, BlockSize(body, body.capacity)));
    doc->contents_pool.Release(std::exchange(body.contents, block));
    body.Set(CosBody::kPooled, false);
  } else {
    body.contents = KSreallocOrRaise(body.contents, size);
  }
  body.capacity = capacity;
  Account(doc, before, size);
  RebuildIndex(body);
}

void Reserve(CosDoc doc, CosBody& body, uint64_t size) {
  if (size <= body.capacity) return;
  Require(size <= kMaxMembers, kErrMemoryManager);
  const uint64_t grown = uint64_t{body.capacity} + body.capacity / 2;
  // From a capacity of 40, a size of 41 gives 60; the first member gives 4. The check above
  // ensures that the cap still leaves room for `size`.
  const uint64_t capacity = std::min(std::max({size, grown, kLeastGrownCapacity}), kMaxMembers);
  SetCapacity(doc, body, static_cast<uint32_t>(capacity));
}

void FreeBlock(CosDoc doc, CosBody& body) noexcept {
  if (body.contents == nullptr) return;
  Account(doc, AccountedSize(body), 0);
  if (body.Has(CosBody::kPooled)) {
    doc->contents_pool.Release(body.contents);
    body.Set(CosBody::kPooled, false);
  } else {
    KSfree(body.contents);
  }
  // The size stays because BodyCache calls UsedBytes on the record after this.
  body.contents = nullptr;
}

void Pin(Stored string) {
  // Must precede the flag, with which AccountedSize returns 0 and nothing would be taken off.
  Account(string.doc, AccountedSize(*string.body), 0);
  string->Set(CosBody::kPinned, true);
}

DictEntry* FindIndexedEntry(const CosBody& dict, uint32_t key) {
  // The entry found stays valid only until the block is resized or removed entries are dropped.
  const uint32_t slot = SlotFor(dict, key);
  return slot == 0 ? nullptr : &dict.entries()[slot - 1];
}

void RebuildIndex(const CosBody& dict) {
  // Arrays, strings and small dictionaries have no index, so callers need not check.
  if (IndexSlots(dict, dict.capacity) == 0) return;
  const std::span<uint32_t> index = IndexOf(dict);
  std::fill(index.begin(), index.end(), 0);
  for (uint32_t i = 0; i < dict.size; ++i) SlotFor(dict, dict.entries()[i].key()) = i + 1;
}

DictEntry& FindOrAddEntry(CosDoc doc, CosBody& dict, uint32_t key) {
  if (DictEntry* entry = FindEntry(dict, key)) return *entry;
  return AddEntry(doc, dict, key);
}

DictEntry& AddEntry(CosDoc doc, CosBody& dict, uint32_t key) {
  if (dict.size == dict.capacity && dict.size >= kLeastIndexedCapacity) DropRemovedEntries(dict);
  Reserve(doc, dict, uint64_t{dict.size} + 1);
  // Follows Reserve, which may move the index. The new entry's position is the old size, so the
  // 33rd entry, at position 32, stores 33.
  if (dict.capacity >= kLeastIndexedCapacity) SlotFor(dict, key) = dict.size + 1;
  ++dict.size;
  return dict.entries().back() = {key, kCosNullObj};
}

}  // namespace zolf
