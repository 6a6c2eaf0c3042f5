// A host's file system that notes the size of each read and write it is asked for.
#pragma once

#include <cstddef>
#include <vector>

#include "zolf/file.h"

namespace zolf::test {

// Passes each operation on to the file system it copies, the disk's unless another is given,
// and notes the bytes of each read and write. The sizes start empty with each one made; only one
// may be in use at a time.
class CountingFileSys {
 public:
  CountingFileSys();
  explicit CountingFileSys(const KSFileSysRec& base);

  KSFileSys get() { return &record_; }
  const std::vector<size_t>& reads() const;
  const std::vector<size_t>& writes() const;

 private:
  KSFileSysRec record_;
};

}  // namespace zolf::test
