// The terminated lists that the optional-content interface takes and gives.
#pragma once

#include <algorithm>
#include <span>

#include "runtime/containers.h"

namespace zolf {

// Empty for null.
template <class T>
std::span<const T> ListSpan(const T* list, T terminator = T()) {
  size_t size = 0;
  while (list && list[size] != terminator) ++size;
  return {list, size};
}

// The receiver frees it with KSfree.
template <class T>
T* NewList(const Vector<T>& items, T terminator = T()) {
  // T may itself be a pointer: the list holds T's, whatever they are.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  T* list = static_cast<T*>(KScallocOrRaise(items.size() + 1, sizeof(T)));
  *std::copy(items.begin(), items.end(), list) = terminator;
  return list;
}

template <class T>
T* NewListUnlessEmpty(const Vector<T>& items) {
  return items.empty() ? nullptr : NewList(items);
}

}  // namespace zolf
