// Workers, through which codecs run jobs on the process's pool of threads.
//
// A job runs without library state: it may allocate and raise, but must not use thread slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/function_ref.h"
#include "runtime/memory.h"

namespace zolf {

namespace GXThreading {

struct Job {
  void* data;
  uint32_t (*proc)(void* data);  // gives 0 for success; a raise counts as its code
  const char* label;
};

class Worker : public KSAlloc {
 public:
  virtual ~Worker() = default;

  // Gives 0, or the status of a worker that has failed and so takes no more jobs.
  virtual uint32_t Schedule(const Job& job) = 0;
  // Returns when every job scheduled so far has finished.
  virtual void Wait() {}

  // The first failure, which later results do not change.
  uint32_t GetStatus() const { return status_.load(); }
  void SetStatus(uint32_t status) {
    uint32_t none = 0;
    status_.compare_exchange_strong(none, status);
  }

 protected:
  void Run(const Job& job);

 private:
  std::atomic<uint32_t> status_ = 0;
};

enum class WorkerKind { kGeneric = 0, kInline = 3 };

// Raises kErrInternal when the pool cannot be started. A generic worker waits when destroyed.
std::unique_ptr<Worker> CreateWorker(WorkerKind kind = WorkerKind::kGeneric);

unsigned ProcessorCount();

// Runs the queued jobs and ends the pool's threads.
void DestroyThreadPool();

}  // namespace GXThreading

// Calls body(0) to body(count - 1), in any order, on this thread and the pool's; then raises what
// the first failing call raised.
void ParallelFor(size_t count, FunctionRef<void(size_t)> body);

}  // namespace zolf
