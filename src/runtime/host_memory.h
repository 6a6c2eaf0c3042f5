// The host's allocator, with a pool of small blocks on top so that it is not called for each one.
#pragma once

#include <cstddef>

#include "zolf/init.h"

namespace zolf {

inline constexpr size_t kLargestBlock = 0xFFFFFFC0;

// Changes only in the first start-up and the last shut-down.
extern bool host_memory_installed;

// Gives kErrBadParameter when a procedure is missing or a set is installed already.
KSErrorCode KSSetClientMemoryProcs(const ZolfMemProcs& procs);
// Gives the host back the blocks above the small sizes that are still live; pages that still
// hold a small block are left, since their other blocks may be free.
void KSResetMemoryProcs();
// How many blocks the last KSResetMemoryProcs gave back: what the library or its host never freed.
size_t BlocksGivenBackAtLastShutdown();

// What the host is asked for beyond each block that it gives directly (those above the small
// sizes).
size_t HostBlockOverhead();

void* HostAllocate(size_t size);
void* HostResize(void* block, size_t size);
void HostFree(void* block);

}  // namespace zolf
