// A host allocator that fails on request, and the driver that fails each allocation in turn.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "zolf/init.h"

namespace zolf::test {

class FailingAllocator {
 public:
  // Fails the request with that number, counted from 1; 0 fails none.
  explicit FailingAllocator(long fail_at = 0) : fail_at_(fail_at) {}

  ZolfMemProcs procs();
  long requests() const { return requests_; }
  long live_blocks() const { return live_blocks_; }
  bool has_failed() const { return fail_at_ > 0 && requests_ >= fail_at_; }

 private:
  bool Refuses() { return ++requests_ == fail_at_; }

  const long fail_at_;
  std::atomic<long> requests_ = 0;
  std::atomic<long> live_blocks_ = 0;
};

// A host allocator that refuses `count` sizes of block from `refused_from` on; by default every
// size from there. The library keeps the allocator it starts with until the test's end, so one
// that is started with must outlive the test (a static one).
class RefusingSizes {
 public:
  explicit RefusingSizes(size_t count = SIZE_MAX) : count_(count) {}

  ZolfMemProcs procs();
  // Stops the library and starts it again with this allocator, for the rest of the test.
  void Restart();

  std::atomic<size_t> refused_from = SIZE_MAX;

 private:
  bool Refuses(size_t size) const { return size >= refused_from && size - refused_from < count_; }

  const size_t count_;
};

// For N = 1, 2, ... until a run meets no failure: starts the library with an allocator that fails
// its Nth request, runs `work` (which may raise), and stops the library. Nothing may leak, and the
// last run must succeed. Small blocks are pooled, so only sanitized builds fail every one of them.
void FailEachAllocation(const std::function<void()>& work,
                        ZolfInitData data = {sizeof(ZolfInitData)});

}  // namespace zolf::test
