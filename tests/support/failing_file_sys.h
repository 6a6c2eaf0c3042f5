// The disk's file system, but one of its operations fails.
#pragma once

#include "zolf/file.h"

namespace zolf::test {

// Counts opens, reads, writes, flushes and renames, and fails the one with the chosen number. Only
// one may exist at a time.
class FailingFileSys {
 public:
  FailingFileSys();

  KSFileSys get() { return &record_; }
  // Counts from 1, starting now; 0 fails none.
  void FailAt(long operation);
  bool has_failed() const;

 private:
  KSFileSysRec record_;
};

}  // namespace zolf::test
