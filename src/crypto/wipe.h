// Erases secrets in a way that the optimiser cannot remove.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace zolf {

inline void WipeBytes(void* bytes, size_t size) {
  if (size == 0) return;
  std::memset(bytes, 0, size);
  // Makes the zeros observable, so that they are stored even just before the memory is freed.
  asm volatile("" : : "r"(bytes) : "memory");
}

template <typename T>
requires std::is_trivially_copyable_v<T>
void Wipe(T& object) { WipeBytes(&object, sizeof object); }

}  // namespace zolf
