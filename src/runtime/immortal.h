// A process-wide object whose destructor never runs. The last shut-down empties it; a host that
// exits without one must not have its allocator called after main has returned.
#pragma once

namespace zolf {

template <class T>
union Immortal {
  Immortal() : value() {}
  ~Immortal() {}

  T& operator*() { return value; }
  T* operator->() { return &value; }

  T value;
};

}  // namespace zolf
