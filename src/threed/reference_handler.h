// Keeps views and viewports alive while callers outside the library hold their raw addresses:
// each address handed out is counted, and the object goes when the last count is released.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "threed/smart_pointer.h"

namespace zolf::threed {

template <class T>
class ExternalReferenceHandler {
 public:
  ExternalReferenceHandler() { entries_.reserve(kInitialRoom); }

  // The address, counted once more; null for an empty pointer.
  T* Add(const SmartPointer<T>& object) {
    T* address = object.get();
    if (!address) return nullptr;
    const auto [entry, made] = entries_.try_emplace(address, Data{object, 0});
    ++entry->second.mRefCount;
    return address;
  }

  // One count less; the last drops the entry and its hold on the object. False for null, and
  // after an assertion report for an address that was never added.
  bool Release(T* address) {
    if (!address) return false;
    const auto found = entries_.find(address);
    if (found == entries_.end()) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return false;
    }
    if (--found->second.mRefCount < 1) entries_.erase(found);
    return true;
  }

  bool Contains(const T* address) const { return entries_.contains(const_cast<T*>(address)); }
  // The counted pointer behind a live address, or an empty one.
  SmartPointer<T> Find(const T* address) const {
    const auto found = entries_.find(const_cast<T*>(address));
    return found == entries_.end() ? SmartPointer<T>() : found->second.mObject;
  }
  void Clear() { entries_.clear(); }

 private:
  static constexpr size_t kInitialRoom = 100;
  struct Data {
    SmartPointer<T> mObject;
    uint32_t mRefCount;
  };
  HashMap<T*, Data, std::hash<T*>> entries_;
};

}  // namespace zolf::threed
