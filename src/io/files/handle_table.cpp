#include "io/files/handle_table.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include "runtime/error.h"

namespace zolf::file_handles {
namespace {

// Slots come in chunks that are never freed, so that a look-up of any number reads only the
// table's own memory. Look-ups take no lock: one handle is used by one thread at a time.
constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kChunks = 4096;
constexpr uint32_t kNoSlot = UINT32_MAX;

struct Slot {
  std::atomic<uint32_t> generation{1};  // never 0, so that no number is null
  std::atomic<_t_KSFile*> record{nullptr};
  uint32_t next_free = kNoSlot;
};

std::mutex lock;
std::atomic<Slot*> chunks[kChunks];
uint32_t slots_made = 0;
uint32_t first_free = kNoSlot;

KSFile Encode(uint32_t index, uint32_t generation) {
  return reinterpret_cast<KSFile>(uintptr_t{generation} << 32 | (uintptr_t{index} + 1));
}

Slot* SlotAt(uint32_t index) {
  if (index >= kChunks * kChunkSlots) return nullptr;
  Slot* chunk = chunks[index / kChunkSlots].load(std::memory_order_acquire);
  return chunk ? &chunk[index % kChunkSlots] : nullptr;
}

Slot* SlotOf(KSFile handle, uint32_t* generation) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  const auto low = static_cast<uint32_t>(value);
  *generation = static_cast<uint32_t>(value >> 32);
  return low == 0 || *generation == 0 ? nullptr : SlotAt(low - 1);
}

uint32_t TakeSlot() {
  if (first_free != kNoSlot) {
    const uint32_t index = first_free;
    first_free = SlotAt(index)->next_free;
    return index;
  }
  Require(slots_made < kChunks * kChunkSlots, kErrNoMemory);
  std::atomic<Slot*>& chunk = chunks[slots_made / kChunkSlots];
  if (!chunk.load(std::memory_order_relaxed)) {
    // The standard allocator, since the table outlives every start of the library.
    Slot* made = new (std::nothrow) Slot[kChunkSlots];
    Require(made != nullptr, kErrNoMemory);
    chunk.store(made, std::memory_order_release);
  }
  return slots_made++;
}

}  // namespace

KSFile Add(_t_KSFile* record) {
  const std::lock_guard hold(lock);
  const uint32_t index = TakeSlot();
  Slot& slot = *SlotAt(index);
  slot.record.store(record, std::memory_order_release);
  return Encode(index, slot.generation.load(std::memory_order_relaxed));
}

_t_KSFile* Find(KSFile handle) {
  uint32_t generation = 0;
  const Slot* slot = SlotOf(handle, &generation);
  if (!slot || slot->generation.load(std::memory_order_acquire) != generation) return nullptr;
  return slot->record.load(std::memory_order_acquire);
}

void Remove(KSFile handle) noexcept {
  const std::lock_guard hold(lock);
  uint32_t generation = 0;
  Slot* slot = SlotOf(handle, &generation);
  if (!slot || slot->generation.load(std::memory_order_relaxed) != generation) return;
  slot->record.store(nullptr, std::memory_order_release);
  const uint32_t next = generation + 1;
  slot->generation.store(next == 0 ? 1 : next, std::memory_order_release);
  slot->next_free = first_free;
  first_free = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)) - 1;
}

}  // namespace zolf::file_handles
