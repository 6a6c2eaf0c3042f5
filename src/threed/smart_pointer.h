// The counted holder through which viewports, scenes, views and custom items are shared. The
// count lives in a block of its own on the C library's heap, never the host's memory procedures,
// and changes atomically; the last holder deletes the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "runtime/error.h"

namespace zolf::threed {

template <class T>
class SmartPointer {
 public:
  SmartPointer() = default;
  // Takes over a new object; deletes it when no counter can be made, and raises.
  explicit SmartPointer(T* object) {
    if (!object) return;
    void* block = std::malloc(sizeof(std::atomic<int32_t>));
    if (!block) {
      delete object;
      Raise(kErrNoMemory);
    }
    count_ = ::new (block) std::atomic<int32_t>(1);
    object_ = object;
  }
  SmartPointer(const SmartPointer& other) : object_(other.object_), count_(other.count_) {
    if (count_) count_->fetch_add(1, std::memory_order_relaxed);
  }
  SmartPointer(SmartPointer&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)),
        count_(std::exchange(other.count_, nullptr)) {}
  SmartPointer& operator=(const SmartPointer& other) {
    if (other.object_ == object_) return *this;
    SmartPointer held(other);  // the new reference first, then the old one goes
    Swap(held);
    return *this;
  }
  SmartPointer& operator=(SmartPointer&& other) noexcept {
    SmartPointer held(std::move(other));
    Swap(held);
    return *this;
  }
  ~SmartPointer() { Reset(); }

  void Reset() {
    if (!count_) return;
    if (count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete object_;
      std::free(count_);
    }
    object_ = nullptr;
    count_ = nullptr;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  int32_t use_count() const { return count_ ? count_->load(std::memory_order_relaxed) : 0; }
  friend bool operator==(const SmartPointer& a, const SmartPointer& b) {
    return a.object_ == b.object_;
  }

 private:
  void Swap(SmartPointer& other) noexcept {
    std::swap(object_, other.object_);
    std::swap(count_, other.count_);
  }

  T* object_ = nullptr;
  std::atomic<int32_t>* count_ = nullptr;
};

}  // namespace zolf::threed
