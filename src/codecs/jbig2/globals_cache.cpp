/*
 * Keeps parsed globals under their full bytes and lends each entry to one holder at a time. The
 * cache's lock guards the list, and an entry's own mutex guards its segments. JBIG2CachedGlobals
 * lets go of the first before it waits for the second, so a long decode doesn't hold up the rest
 * of the cache.
 */
#include "codecs/jbig2/globals_cache.h"

#include <algorithm>

#include "runtime/limits.h"
#include "runtime/slots.h"

namespace zolf {

// The segments point into the bytes, so an entry never moves.
struct CachedJBIG2Globals {
  // Parses the member and not the argument, so `data` must stay declared before `globals`.
  explicit CachedJBIG2Globals(ByteSpan bytes) : data(bytes), globals(data) {}

  const Bytes data;
  std::mutex use;
  JBIG2Globals globals;
};

namespace {

struct GlobalsCache {
  static constexpr Layer kLayer = Layer::kCodecs;

  std::mutex lock;
  Vector<std::shared_ptr<CachedJBIG2Globals>> entries;  // the oldest first

  auto Find(ByteSpan data) {
    return std::find_if(entries.begin(), entries.end(), [data](const auto& entry) {
      // Lengths are compared too, so a mere prefix doesn't match.
      return std::equal(data.begin(), data.end(), entry->data.begin(), entry->data.end());
    });
  }
};

}  // namespace

// `entry_` is declared before `hold_`, so the mutex is unlocked before the entry that contains it
// can be freed.
JBIG2GlobalsInUse::JBIG2GlobalsInUse(std::shared_ptr<CachedJBIG2Globals> entry)
    : entry_(std::move(entry)), hold_(entry_->use) {}

JBIG2Globals& JBIG2GlobalsInUse::globals() const { return entry_->globals; }

JBIG2GlobalsInUse JBIG2CachedGlobals(ByteSpan data) {
  GlobalsCache& cache = ThreadSlot<GlobalsCache>();
  std::shared_ptr<CachedJBIG2Globals> entry;
  {
    const std::lock_guard hold(cache.lock);
    if (const auto found = cache.Find(data); found != cache.entries.end()) {
      entry = *found;
    } else {
      entry = std::make_shared<CachedJBIG2Globals>(data);
      // A hit doesn't move its entry, so the first one added goes, however recently it was used.
      if (cache.entries.size() >= limits::kJbig2CachedGlobals) {
        cache.entries.erase(cache.entries.begin());
      }
      cache.entries.push_back(entry);
    }
  }
  return JBIG2GlobalsInUse(std::move(entry));
}

void JBIG2ForgetGlobals(ByteSpan data) {
  if (GlobalsCache* cache = FindThreadSlot<GlobalsCache>()) {
    const std::lock_guard hold(cache->lock);
    if (const auto found = cache->Find(data); found != cache->entries.end()) {
      cache->entries.erase(found);
    }
  }
}

size_t JBIG2CachedGlobalsCount() {
  GlobalsCache* cache = FindThreadSlot<GlobalsCache>();
  if (!cache) return 0;
  const std::lock_guard hold(cache->lock);
  return cache->entries.size();
}

void PDJBIG2GlobalsCacheRelease() {
  if (KSThreadDataExists()) ThreadSlots().Erase<GlobalsCache>();
}

}  // namespace zolf
