#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>

#include "runtime/error.h"
#include "runtime/host_memory.h"

// The C library's allocator already has a cache of small blocks for each thread, so only a host's
// allocator gets our pool on top. Over the C library's, each block carries just a mark in front,
// so that moving a block the library never made raises rather than corrupts the heap.
namespace {

constexpr uintptr_t kLive = 0x5A6F6C664C697665;  // "ZolfLive"

// Keeps the block after it aligned as the C library's own blocks are.
struct alignas(16) SystemMark {
  uintptr_t mark;

  static void* Place(void* memory) {
    if (!memory) return nullptr;
    auto* in_front = static_cast<SystemMark*>(memory);
    in_front->mark = reinterpret_cast<uintptr_t>(in_front) ^ kLive;
    return in_front + 1;
  }
  static SystemMark* Of(void* block) { return static_cast<SystemMark*>(block) - 1; }
  bool IsLive() const { return mark == (reinterpret_cast<uintptr_t>(this) ^ kLive); }
};

void* SystemAllocate(size_t size) {
  return SystemMark::Place(std::malloc(sizeof(SystemMark) + size));
}

void* SystemResize(void* block, size_t size) {
  SystemMark* in_front = SystemMark::Of(block);
  // A block that the library did not make, or has freed, has no mark; the C library would abort.
  if (!in_front->IsLive()) [[unlikely]] {
    zolf::Guard([] { zolf::Raise(kErrInternal); });
  }
  // On failure the old block stays as it was.
  return SystemMark::Place(std::realloc(in_front, sizeof(SystemMark) + size));
}

}  // namespace

void* KSmalloc(size_t size) {
  if (size > zolf::kLargestBlock) return nullptr;
  return zolf::host_memory_installed ? zolf::HostAllocate(size) : SystemAllocate(size);
}

void* KSrealloc(void* block, size_t size) {
  if (!block) return KSmalloc(size);
  if (size == 0) {
    KSfree(block);
    return nullptr;
  }
  if (size > zolf::kLargestBlock) return nullptr;
  // A block that the host's allocator never made raises kErrInternal, to the caller's frame.
  if (zolf::host_memory_installed)
    return zolf::Guard([&] { return zolf::HostResize(block, size); });
  return SystemResize(block, size);
}

void KSfree(void* block) {
  if (!block) return;
  zolf::host_memory_installed ? zolf::HostFree(block) : std::free(SystemMark::Of(block));
}

namespace zolf {
namespace {

void* OrRaise(void* block) {
  Require(block, kErrNoMemory);
  return block;
}

}  // namespace

void* KScalloc(size_t count, size_t size) {
  size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total) || total > INT32_MAX) return nullptr;
  if (!host_memory_installed) return SystemMark::Place(std::calloc(1, sizeof(SystemMark) + total));
  void* block = KSmalloc(total);
  return block ? std::memset(block, 0, total) : nullptr;
}

void* KSmallocOrRaise(size_t size) { return OrRaise(KSmalloc(size)); }

void* KSmallocPoolElement(size_t size) {
  void* block = KSmalloc(size);
  Require(block, kErrPoolExhausted);
  return block;
}

void* KScallocOrRaise(size_t count, size_t size) { return OrRaise(KScalloc(count, size)); }

void* KSreallocOrRaise(void* block, size_t size) {
  return OrRaise(KSrealloc(block, size ? size : 1));
}

}  // namespace zolf
