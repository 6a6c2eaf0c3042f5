// Each document's cache of the resources that have been read from it.
#pragma once

#include <array>

#include "render/resources/resources.h"
#include "runtime/slots.h"

namespace zolf {

enum class ResourceKind : uint8_t {
  kColorSpace,
  kProfile,
  kFunction,
  kShading,
  kPattern,
  kExtGState,
  kSoftMask,
  kHalftone,
  kForm,
  kPostScript,
};

class ResCache {
 public:
  static constexpr Layer kLayer = Layer::kRender;

  // Finds the resource or has it built. Nothing is kept of a build that raises, and a resource
  // that needs itself raises kErrInternal.
  template <class Resource, class Build>
  static Ref<const Resource> Acquire(PDDoc doc, ResourceKind kind, CosValue object, Build build) {
    return Downcast<Resource>(Of(doc).Acquire({kind, object, {}}, build));
  }
  // For a resource that may name device colour spaces, which stand for others from page to page.
  template <class Resource, class Build>
  static Ref<const Resource> Acquire(const ResourceScope& scope, ResourceKind kind, CosValue object,
                                     Build build) {
    return Downcast<Resource>(
        Of(scope.doc).Acquire({kind, object, scope.colors.DeviceSpaces()}, build));
  }

 private:
  friend void ResCachePurgeDoc(PDDoc doc);
  friend void ResCacheSetRetain(PDDoc doc, bool retain);
  friend void PDPurgeCachedResource(void* unused, CosObj object, KSAtom kind);

  struct Key {
    bool operator==(const Key&) const = default;

    ResourceKind kind;
    CosObj object;
    DeviceSpaceTable device_spaces;
  };
  struct KeyHasher {
    size_t operator()(const Key& key) const { return CosObjHasher()(key.object); }
  };

  // Removes the entries that `matches` chooses, unless they are retained.
  void Remove(FunctionRef<bool(const Key&)> matches);

  static ResCache& Of(PDDoc doc);
  template <class Resource>
  static Ref<const Resource> Downcast(Ref<const RefCounted> entry) {
    return Ref<const Resource>::Adopt(static_cast<const Resource*>(entry.Leak()));
  }
  Ref<const RefCounted> Acquire(const Key& key, FunctionRef<Ref<const RefCounted>()> build);

  HashMap<Key, Ref<const RefCounted>, KeyHasher> entries_;
  Vector<std::pair<ResourceKind, CosObj>> pending_;
  uint32_t color_generation_ = 0;
  bool retain_ = false;
};

// Forgets what may be stale. While the cache retains, that is only forms and patterns.
void ResCachePurgeDoc(PDDoc doc);
void ResCacheSetRetain(PDDoc doc, bool retain);
// The same for what was made of one object. `kind` is the name of a resource category, Function,
// Form, Halftone or SMask.
void PDPurgeCachedResource(void* unused, CosObj object, KSAtom kind);

}  // namespace zolf
