/*
 * Keeps what has been read from a document, keyed by kind, object and, where colours matter, the
 * device spaces in force. Acquire answers from the entries or runs the caller's build, which may
 * call Acquire again for nested resources; pending_ is the stack of builds in progress and stops
 * loops and deep nesting. Purging drops entries by object or all at once, within what retaining
 * allows.
 */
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
  // Entries may hold converted colours, so a new generation of the colour preferences empties the
  // cache before the look-up.
  if (std::exchange(color_generation_, generation) != generation) entries_.clear();
  if (const auto found = entries_.find(key); found != entries_.end()) return found->second;

  // The device spaces are left out, so that a loop is caught even if they change on the way round.
  const std::pair identity(key.kind, key.object);
  Require(std::find(pending_.begin(), pending_.end(), identity) == pending_.end(), kErrInternal);
  Require(pending_.size() < limits::kNestedResources, kErrTooComplex);
  pending_.push_back(identity);
  // Runs when the build raises too, or the object would look like a loop at its next use.
  const ScopeExit unmark([this] { pending_.pop_back(); });
  Ref<const RefCounted> resource;
  try {
    resource = build();
  } catch (...) {
    // Each resource whose build fails notes it, so that a chain of them can be followed.
    LogHandledError(CaughtOrInternalErrorCode(), __FILE_NAME__, __LINE__);
    throw;
  }
  // Only between builds: a build must find again what it has already used.
  if (pending_.size() == 1 && !retain_ && entries_.size() >= limits::kCachedResources) {
    entries_.clear();
  }
  entries_.emplace(key, resource);
  return resource;
}

void ResCache::Remove(FunctionRef<bool(const Key&)> matches) {
  std::erase_if(entries_, [&](const auto& entry) {
    const ResourceKind kind = entry.first.kind;
    return (!retain_ || kind == ResourceKind::kForm || kind == ResourceKind::kPattern) &&
           matches(entry.first);
  });
}

void ResCachePurgeDoc(PDDoc doc) {
  if (ResCache* cache = doc->slots.Find<ResCache>()) cache->Remove([](auto&) { return true; });
}

// A colour space and a profile share one name, so that purging ColorSpace for an object drops
// both.
void PDPurgeCachedResource(void* /*unused*/, CosObj object, KSAtom kind) {
  // In the order of ResourceKind.
  constexpr KSAtom kNames[] = {
      atoms::ColorSpace, atoms::ColorSpace, atoms::Function, atoms::Shading, atoms::Pattern,
      atoms::ExtGState,  atoms::SMask,      atoms::Halftone, atoms::Form,    atoms::PS};
  const PDDoc doc = FindDocument(object);
  if (!doc) return;
  ResCache::Of(doc).Remove([&](const ResCache::Key& key) {
    return key.object == object && kNames[static_cast<size_t>(key.kind)] == kind;
  });
}

void ResCacheSetRetain(PDDoc doc, bool retain) { ResCache::Of(doc).retain_ = retain; }

}  // namespace zolf
