/* The library's allocator. Blocks that the library hands over are freed with KSfree. */
#ifndef ZOLF_MEMORY_H_
#define ZOLF_MEMORY_H_

#include "zolf/base.h"

/* A block aligned to 16 bytes, or NULL when there is no memory. */
ZOLF_API void* KSmalloc(size_t size);

/* Resizes a block (NULL: makes one; size 0: frees it). On failure gives NULL and keeps it. A block
 * that the library did not make raises kErrInternal. */
ZOLF_API void* KSrealloc(void* block, size_t size);

/* Frees a block of the library's; NULL is ignored. */
ZOLF_API void KSfree(void* block);

/* Empties this thread's caches until `wanted` bytes are available; gives the bytes gained. */
ZOLF_API uint64_t KSPurgeMemory(uint64_t wanted);

#endif /* ZOLF_MEMORY_H_ */
