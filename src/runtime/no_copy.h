// A base for classes that hold something that must not be had twice: a file, a lock, a state to
// restore.
#pragma once

namespace zolf {

class NoCopy {
 public:
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;

 protected:
  NoCopy() = default;
  ~NoCopy() = default;
};

}  // namespace zolf
