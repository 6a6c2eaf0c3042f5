#include "codecs/jpeg/shared_work.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf::jpeg {

SharedWork::SharedWork(const char* label, size_t count, size_t threads, Piece piece,
                       bool caller_busy)
    : count_(count), piece_(std::move(piece)) {
  threads = std::min(threads, caller_busy ? count + 1 : count);
  if (threads <= 1) return;
  const auto run = [](void* data) {
    auto* work = static_cast<SharedWork*>(data);
    work->Drain(work->next_thread_++);
    return kNoError;
  };
  worker_ = GXThreading::CreateWorker();
  for (size_t i = 1; i < threads; ++i) worker_->Schedule({this, run, label});
}

size_t SharedWork::Finish() {
  const size_t done = Drain(0);
  if (!worker_) return done;
  worker_->Wait();
  RaiseIfError(worker_->GetStatus());
  return done;
}

size_t SharedWork::Drain(size_t thread) {
  size_t done = 0;
  for (size_t index = next_piece_++; index < count_; index = next_piece_++, ++done)
    piece_(index, thread);
  return done;
}

}  // namespace zolf::jpeg
