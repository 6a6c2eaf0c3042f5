#include "codecs/jpeg/shared_work.h"

#include <algorithm>

namespace zolf::jpeg {

SharedWork::SharedWork(const char* label, size_t count, size_t threads, Piece piece,
                       const TaskScheduler& scheduler, bool busy)
    : count_(count), piece_(std::move(piece)) {
  threads = std::min(threads, busy ? count + 1 : count);
  if (threads <= 1) return;
  const auto run = [](void* data) {
    auto* work = static_cast<SharedWork*>(data);
    return RunAsTask([&] { work->Drain(work->next_thread_++); });
  };
  tasks_.emplace(scheduler);
  for (size_t i = 1; i < threads; ++i) tasks_->Post({this, run, label});
}

void SharedWork::Finish() {
  Drain(0);
  if (tasks_) tasks_->Finish();
}

void SharedWork::Drain(size_t thread) {
  for (size_t index = next_piece_++; index < count_; index = next_piece_++) piece_(index, thread);
}

}  // namespace zolf::jpeg
