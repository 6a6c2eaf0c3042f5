#include "render/resources/resource_cache.h"

#include <algorithm>

#include "document/color_preferences.h"
#include "document/document.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {

ResCache& ResCache::Of(PDDoc doc) { return doc->slots.Get<ResCache>(); }

Ref<const RefCounted> ResCache::Acquire(const Key& key,
                                        FunctionRef<Ref<const RefCounted>()> build) {
  const uint32_t generation = ColorPrefs().generation;
  if (std::exchange(color_generation_, generation) != generation) entries_.clear();
  if (const auto found = entries_.find(key); found != entries_.end()) return found->second;

  const std::pair identity(key.kind, key.object);
  Require(std::find(pending_.begin(), pending_.end(), identity) == pending_.end(), kErrInternal);
  Require(pending_.size() < limits::kNestedResources, kErrTooComplex);
  pending_.push_back(identity);
  const ScopeExit unmark([this] { pending_.pop_back(); });
  Ref<const RefCounted> resource = build();
  // Only between builds: a build must find again what it has already used.
  if (pending_.size() == 1 && !retain_ && entries_.size() >= limits::kCachedResources) {
    entries_.clear();
  }
  entries_.emplace(key, resource);
  return resource;
}

void ResCachePurgeDoc(PDDoc doc) {
  ResCache* cache = doc->slots.Find<ResCache>();
  if (!cache) return;
  std::erase_if(cache->entries_, [cache](const auto& entry) {
    const ResourceKind kind = entry.first.kind;
    return !cache->retain_ || kind == ResourceKind::kForm || kind == ResourceKind::kPattern;
  });
}

void ResCacheSetRetain(PDDoc doc, bool retain) { ResCache::Of(doc).retain_ = retain; }

}  // namespace zolf
