// What a thread has parsed of JBIG2Globals streams, so that the images that share one parse and
// decode it once.
#pragma once

#include "codecs/jbig2/decoder.h"

namespace zolf {

// The thread's parsed segments of globals with these bytes, made on first use from a copy of them.
// Valid until the next call on this thread, or until the entry is forgotten or the cache released.
// The oldest entry makes way when the cache holds limits::kJbig2CachedGlobals of them.
JBIG2Globals& JBIG2CachedGlobals(ByteSpan data);

// Drops the entry of these bytes, after an image that used it failed: what it decoded of them may
// be incomplete.
void JBIG2ForgetGlobals(ByteSpan data);

// How many entries the calling thread's cache holds.
size_t JBIG2CachedGlobalsCount();

// Frees every entry of the calling thread's cache; the document model calls it when the thread
// leaves. Safe on a thread that has no cache.
void PDJBIG2GlobalsCacheRelease();

}  // namespace zolf
