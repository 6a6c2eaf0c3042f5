/*
 * Numbered pieces are handed out from one shared counter to a chain of posted tasks and to the
 * caller, who joins in at Finish.
 */
#include "codecs/jpeg/shared_work.h"

#include <algorithm>

namespace zolf::jpeg {

SharedWork::SharedWork(const char* label, size_t count, size_t threads, Piece piece,
                       const TaskScheduler& scheduler, bool busy)
    : label_(label), count_(count), piece_(std::move(piece)) {
  // With 3 pieces and 8 threads this gives 3, or 4 when busy.
  threads = std::min(threads, busy ? count + 1 : count);
  if (threads <= 1) return;
  last_thread_ = threads - 1;
  tasks_.emplace(scheduler);
  tasks_->Post({this, RunTask, label_});
}

uint32_t SharedWork::RunTask(void* data) {
  auto* work = static_cast<SharedWork*>(data);
  return RunAsTask([&] {
    const size_t thread = work->next_thread_++;
    // A refused task leaves its pieces to the others, and at last to the caller.
    if (thread < work->last_thread_ && work->next_piece_ < work->count_)
      work->tasks_->PostFromTask({work, RunTask, work->label_});
    // Comes after posting the successor, so that the two can overlap.
    work->Drain(thread);
  });
}

void SharedWork::Finish() {
  // Without tasks, this runs every piece, as thread 0.
  Drain(0);
  if (tasks_) tasks_->Finish();
}

void SharedWork::Drain(size_t thread) {
  for (size_t index = next_piece_++; index < count_; index = next_piece_++) piece_(index, thread);
}

}  // namespace zolf::jpeg
