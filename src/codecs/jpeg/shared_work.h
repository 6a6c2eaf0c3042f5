// Numbered pieces of work that the pool starts on while the calling thread does something else.
#pragma once

#include <atomic>
#include <functional>

#include "runtime/workers.h"

namespace zolf::jpeg {

class SharedWork {
 public:
  // No two threads run with the same `thread`, which is below the constructor's `threads`.
  using Piece = std::function<void(size_t index, size_t thread)>;

  SharedWork(const char* label, size_t count, size_t threads, Piece piece);

  // Does the pieces that nobody has taken, and waits for the others.
  void Finish();

 private:
  void Drain(size_t thread);

  size_t count_;
  Piece piece_;
  std::atomic<size_t> next_piece_ = 0;
  std::atomic<size_t> next_thread_ = 1;
  std::unique_ptr<GXThreading::Worker> worker_;  // last, because its destructor waits for the jobs
};

}  // namespace zolf::jpeg
