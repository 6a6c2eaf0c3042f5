/*
 * Runs jobs on a process-wide pool of threads or directly on the caller. The pool starts with the
 * first generic worker; Schedule queues a task that points back to its worker, a pool thread runs
 * it, and the worker counts it off so that Wait can return. ParallelFor builds on this by letting
 * several threads draw indices from one counter. A worker's lock may be held while taking the
 * pool's, never the reverse.
 */
#include "runtime/workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/machine.h"
#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf {
namespace GXThreading {
namespace {

class GenericWorker;

struct Task {
  GenericWorker* worker;
  Job job;
};

class ThreadPool : public KSAlloc {
 public:
  ~ThreadPool() {
    {
      const std::lock_guard lock(lock_);
      // Set under the lock so that a thread about to wait cannot miss the notification.
      stopping_ = true;
    }
    has_work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Start(unsigned count) {
    threads_.reserve(count);
    try {
      while (threads_.size() < count) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // The raise destroys the pool held in GetThreadPool, which joins the threads already
      // started.
      Raise(kErrInternal);
    }
  }

  void Add(const Task& task) {
    const std::lock_guard lock(lock_);
    queue_.push_back(task);
    has_work_.notify_one();
  }

 private:
  void Serve();

  std::mutex lock_;
  std::condition_variable has_work_;
  List<Task> queue_;
  bool stopping_ = false;
  Vector<std::thread> threads_;
};

std::mutex pool_lock;
ThreadPool* process_pool = nullptr;

ThreadPool& GetThreadPool() {
  const std::lock_guard lock(pool_lock);
  if (!process_pool) {
    auto pool = std::make_unique<ThreadPool>();
    pool->Start(ProcessorCount());
    // Published only after a successful start, so a failed one is tried afresh next time.
    process_pool = pool.release();
  }
  return *process_pool;
}

class InlineWorker final : public Worker {
 public:
  uint32_t Schedule(const Job& job) override {
    if (const uint32_t status = GetStatus()) return status;
    Run(job);
    // A failure of this job shows in GetStatus and in the next Schedule, not here.
    return 0;
  }
};

class GenericWorker final : public Worker {
 public:
  // Queued tasks hold a pointer to this worker, so it must outlast them.
  ~GenericWorker() override { Wait(); }

  uint32_t Schedule(const Job& job) override {
    if (const uint32_t status = GetStatus()) return status;
    // Held until the job is counted; otherwise a quick pool thread could take pending_ below zero
    // and wrap it.
    const std::lock_guard lock(lock_);
    pool_.Add({this, job});
    ++pending_;
    return 0;
  }

  void Wait() override {
    std::unique_lock lock(lock_);
    idle_.wait(lock, [this] { return pending_ == 0; });
  }

  void RunQueued(const Job& job) {
    Run(job);
    const std::lock_guard lock(lock_);
    // Notifying under the lock keeps a waiter from returning and destroying idle_ during the call.
    if (--pending_ == 0) idle_.notify_all();
  }

 private:
  ThreadPool& pool_ = GetThreadPool();
  std::mutex lock_;
  std::condition_variable idle_;
  size_t pending_ = 0;
};

void ThreadPool::Serve() {
  for (;;) {
    std::unique_lock lock(lock_);
    has_work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Reached with an empty queue only when stopping, so jobs already queued still run.
    if (queue_.empty()) return;
    const Task task = queue_.front();
    queue_.pop_front();
    lock.unlock();
    task.worker->RunQueued(task.job);
  }
}

}  // namespace

void Worker::Run(const Job& job) {
  // The inner call records the code the job returns, the outer one the code of a raise. If the job
  // returns 5, the outer 0 changes nothing, since only the first nonzero status sticks.
  SetStatus(Try([&] { SetStatus(job.proc(job.data)); }));
}

std::unique_ptr<Worker> CreateWorker(WorkerKind kind) {
  if (kind == WorkerKind::kInline) return std::make_unique<InlineWorker>();
  Require(kind == WorkerKind::kGeneric, kErrInternal);
  return std::make_unique<GenericWorker>();
}

unsigned ProcessorCount() { return platform::ProcessorCount(); }

void DestroyThreadPool() {
  const std::lock_guard lock(pool_lock);
  // Generic workers keep a reference to the pool, so they must be gone by now. A later one starts
  // a new pool.
  delete std::exchange(process_pool, nullptr);
}

}  // namespace GXThreading

void ParallelFor(size_t count, FunctionRef<void(size_t)> body) {
  std::atomic<size_t> next = 0;
  auto drain = [&] {
    // When a call raises, this moves the counter to the end, so other threads finish their current
    // call and draw no more.
    const ScopeExit stop_others([&] { next = count; });
    for (size_t index = next++; index < count; index = next++) body(index);
  };
  // This thread works too: 100 calls on 8 processors make 7 jobs, and 3 calls make 2.
  const size_t threads = count > 1 ? std::min<size_t>(count, GXThreading::ProcessorCount()) : 1;
  if (threads == 1) return drain();

  const auto run = [](void* data) {
    (*static_cast<decltype(drain)*>(data))();
    return kNoError;
  };
  // Declared after `next` and `drain`, so if this thread's drain raises, the worker is destroyed
  // first and waits for jobs still using them.
  const auto worker = GXThreading::CreateWorker();
  for (size_t i = 1; i < threads; ++i) worker->Schedule({&drain, run, "ParallelFor"});
  drain();
  worker->Wait();
  RaiseIfError(worker->GetStatus());
}

}  // namespace zolf
