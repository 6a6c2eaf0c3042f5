// Numbered pieces of work that the scheduler's threads start on while the calling thread does
// something else.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "codecs/jpeg/task_scheduler.h"

namespace zolf::jpeg {

class SharedWork {
 public:
  // No two threads run with the same `thread`, which is below the constructor's `threads`.
  using Piece = std::function<void(size_t index, size_t thread)>;

  // `threads` counts the calling thread, which starts on the pieces only in Finish. One that
  // has other work first is `busy`, and then each piece may have a scheduler's thread of its own.
  // The caller posts one task, and each task the next while pieces are left, so that a busy
  // caller pays for one thread's waking.
  SharedWork(const char* label, size_t count, size_t threads, Piece piece,
             const TaskScheduler& scheduler = WorkerTaskScheduler(), bool busy = false);

  // Does the pieces that nobody has taken, waits for the others, then throws the first failure.
  void Finish();

 private:
  static uint32_t RunTask(void* data);
  void Drain(size_t thread);

  const char* label_;
  size_t count_;
  size_t last_thread_ = 0;
  Piece piece_;
  std::atomic<size_t> next_piece_ = 0;
  std::atomic<size_t> next_thread_ = 1;
  std::optional<TaskBatch> tasks_;  // last, because its destructor waits for the tasks
};

}  // namespace zolf::jpeg
