// Allocation through the host's memory procedures, and the pointers that own what it gives.
//
// Nothing allocated here may outlive the last shut-down, when the host's procedures go: a cache
// for the whole process either registers with AtLastShutdown or uses the standard allocator.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "zolf/memory.h"

namespace zolf {

// Zero-filled; null when there is no memory or the product passes 2^31 - 1.
void* KScalloc(size_t count, size_t size);

// These raise kErrNoMemory where the plain forms give null.
void* KSmallocOrRaise(size_t size);
void* KScallocOrRaise(size_t count, size_t size);
void* KSreallocOrRaise(void* block, size_t size);
// For the records of an element pool, which has a code of its own when it cannot grow:
// kErrPoolExhausted.
void* KSmallocPoolElement(size_t size);

// Base of the classes that are made with new or std::make_unique.
struct KSAlloc {
  static void* operator new(size_t size) { return KSmallocOrRaise(size); }
  static void* operator new[](size_t size) { return KSmallocOrRaise(size); }
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void* block) { KSfree(block); }
  static void operator delete[](void* block) { KSfree(block); }
  static void operator delete(void*, void*) {}
};

// A standard allocator over KSmalloc. The containers that stand in for an element pool take
// PoolAllocator, whose record that cannot be had raises kErrPoolExhausted, not kErrNoMemory.
template <class T, void* (*Allocate)(size_t) = KSmallocOrRaise>
struct KSAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = KSAllocator<U, Allocate>;
  };

  KSAllocator() = default;
  template <class U>
  KSAllocator(const KSAllocator<U, Allocate>&) {}

  // T may itself be a pointer: the block holds T's, whatever they are.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  T* allocate(size_t count) { return static_cast<T*>(Allocate(count * sizeof(T))); }
  void deallocate(T* block, size_t) { KSfree(block); }
  friend bool operator==(KSAllocator, KSAllocator) { return true; }
};

template <class T>
using PoolAllocator = KSAllocator<T, KSmallocPoolElement>;

// Owns a block from KSmalloc.
struct KSFreeDeleter {
  void operator()(void* block) const { KSfree(block); }
};
template <class T>
using Block = std::unique_ptr<T, KSFreeDeleter>;

// Base of the classes that are shared through Ref. A new object's count is 0.
class RefCounted : public KSAlloc {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseRef() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  uint32_t ref_count() const { return count_.load(std::memory_order_acquire); }

 protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) : KSAlloc() {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  virtual ~RefCounted() = default;

 private:
  mutable std::atomic<uint32_t> count_ = 0;
};

// A counted pointer to anything with AddRef and ReleaseRef.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Takes a reference of its own.
  explicit Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(other.Leak()) {}
  template <class U>
  requires std::convertible_to<U*, T*> Ref(Ref<U> other) : object_(other.Leak()) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) object_->ReleaseRef();
  }

  // Adopt takes over a reference that Leak gave out.
  static Ref Adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  [[nodiscard]] T* Leak() { return std::exchange(object_, nullptr); }

  void reset() { *this = nullptr; }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Ref&) const = default;

 private:
  T* object_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace zolf
