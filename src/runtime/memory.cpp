#include "runtime/memory.h"

#include <cstdlib>
#include <cstring>

#include "runtime/error.h"
#include "runtime/host_memory.h"

// The C library's allocator already has a cache of small blocks for each thread, so only a host's
// allocator gets ours on top.
void* KSmalloc(size_t size) {
  if (size > zolf::kLargestBlock) return nullptr;
  return zolf::host_memory_installed ? zolf::HostAllocate(size) : std::malloc(size);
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
  return std::realloc(block, size);
}

void KSfree(void* block) {
  if (!block) return;
  zolf::host_memory_installed ? zolf::HostFree(block) : std::free(block);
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
  if (!host_memory_installed) return std::calloc(1, total ? total : 1);
  void* block = KSmalloc(total);
  return block ? std::memset(block, 0, total) : nullptr;
}

void* KSmallocOrRaise(size_t size) { return OrRaise(KSmalloc(size)); }

void* KScallocOrRaise(size_t count, size_t size) { return OrRaise(KScalloc(count, size)); }

void* KSreallocOrRaise(void* block, size_t size) {
  return OrRaise(KSrealloc(block, size ? size : 1));
}

}  // namespace zolf
