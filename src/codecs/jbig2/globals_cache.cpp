#include "codecs/jbig2/globals_cache.h"

#include <algorithm>
#include <memory>

#include "runtime/limits.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// The segments point into the bytes, so an entry never moves.
struct CachedGlobals {
  explicit CachedGlobals(ByteSpan bytes) : data(bytes), globals(data) {}

  const Bytes data;
  JBIG2Globals globals;
};

struct GlobalsCache {
  static constexpr Layer kLayer = Layer::kCodecs;

  Vector<std::unique_ptr<CachedGlobals>> entries;  // the oldest first

  auto Find(ByteSpan data) {
    return std::find_if(entries.begin(), entries.end(), [data](const auto& entry) {
      return std::equal(data.begin(), data.end(), entry->data.begin(), entry->data.end());
    });
  }
};

}  // namespace

JBIG2Globals& JBIG2CachedGlobals(ByteSpan data) {
  GlobalsCache& cache = ThreadSlot<GlobalsCache>();
  if (const auto found = cache.Find(data); found != cache.entries.end()) return (*found)->globals;
  auto made = std::make_unique<CachedGlobals>(data);
  if (cache.entries.size() >= limits::kJbig2CachedGlobals)
    cache.entries.erase(cache.entries.begin());
  cache.entries.push_back(std::move(made));
  return cache.entries.back()->globals;
}

void JBIG2ForgetGlobals(ByteSpan data) {
  if (GlobalsCache* cache = FindThreadSlot<GlobalsCache>()) {
    if (const auto found = cache->Find(data); found != cache->entries.end())
      cache->entries.erase(found);
  }
}

size_t JBIG2CachedGlobalsCount() {
  const GlobalsCache* cache = FindThreadSlot<GlobalsCache>();
  return cache ? cache->entries.size() : 0;
}

void PDJBIG2GlobalsCacheRelease() {
  if (KSThreadDataExists()) ThreadSlots().Erase<GlobalsCache>();
}

}  // namespace zolf
