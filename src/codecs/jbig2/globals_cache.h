// What a thread has parsed of JBIG2Globals streams, so that the images that share one parse and
// decode it once.
#pragma once

#include <memory>
#include <mutex>

#include "codecs/jbig2/decoder.h"

namespace zolf {

struct CachedJBIG2Globals;

// An entry of the cache, held for one image. A rendering thread that shares the thread's state may
// decode at the same time: the entry is the holder's alone, and outlives its leaving the cache.
class JBIG2GlobalsInUse {
 public:
  explicit JBIG2GlobalsInUse(std::shared_ptr<CachedJBIG2Globals> entry);

  JBIG2Globals& globals() const;

 private:
  std::shared_ptr<CachedJBIG2Globals> entry_;
  std::unique_lock<std::mutex> hold_;
};

// The thread's parsed segments of globals with these bytes, made on first use from a copy of them.
// The oldest entry makes way when the cache holds limits::kJbig2CachedGlobals of them.
JBIG2GlobalsInUse JBIG2CachedGlobals(ByteSpan data);

// Drops the entry of these bytes, after an image that used it failed: what it decoded of them may
// be incomplete.
void JBIG2ForgetGlobals(ByteSpan data);

// How many entries the calling thread's cache holds.
size_t JBIG2CachedGlobalsCount();

// Frees every entry of the calling thread's cache; the document model calls it when the thread
// leaves. Safe on a thread that has no cache.
void PDJBIG2GlobalsCacheRelease();

}  // namespace zolf
