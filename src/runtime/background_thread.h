// Background threads that belong to one library thread: each runs one job at a time on a worker
// of its own, which shares the owner's globals, and hears of stop requests through a mailbox.
//
// A thread's manager sits in its globals. The library installs none, so unless a host-side test
// installs one, drawing never starts a background thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

class KSThreadManager;
struct KSThreadContext;

class KSThread : public KSAlloc {
 public:
  enum State : uint32_t { kIdle = 1, kRunning = 2 };
  enum Message : uint32_t { kRunMessage = 1, kStopMessage = 2 };
  // The completion kind, and the result, of a job that ran.
  static constexpr uint32_t kCompleted = 2;

  KSThread() = default;
  KSThread(const KSThread&) = delete;
  KSThread& operator=(const KSThread&) = delete;
  // Waits for the worker, if one is still at work.
  virtual ~KSThread();

  // On the manager's thread, before the job: false runs no job.
  virtual bool OnStart() { return true; }
  // On the worker. What it raises is dropped: a job reports its own errors.
  virtual void Run() = 0;
  // On the manager's thread, after the job. It may hand the thread to DestroyThread.
  virtual bool OnCompleted(uint32_t /*kind*/) { return false; }
  virtual const char* GetName() const = 0;

  State state() const { return state_.load(std::memory_order_acquire); }
  KSThreadManager* manager() const { return manager_; }

  // On the manager's thread, for an idle thread: runs OnStart and, when it agrees, the job.
  bool Start();
  // Posts a stop request to a running thread. Answers whether it was posted.
  bool RequestStop(bool wait);
  // For a running thread with a stop request pending: waits for its worker, makes it idle again
  // and gives kCompleted. False when it was not running or no stop was asked for.
  bool WaitUntilDone(uint32_t* result);
  // Both: stops a running job and waits for it. A subclass calls it in its own destructor, as its
  // part is gone by the time this class's destructor runs.
  void StopAndWait() {
    if (RequestStop(true)) WaitUntilDone(nullptr);
  }
  bool PostMessage(uint32_t message);
  // On the worker: the waiting message, taken out of the mailbox.
  std::optional<uint32_t> TakeMessage();
  // Whether the job of a running thread has returned.
  bool HasFinished();

 private:
  friend class KSThreadManager;

  void Work(KSThreadContext* context);
  // Joins the worker of a finished or stopping job and makes the thread idle.
  void EndJob();

  std::mutex lock_;
  std::condition_variable finished_changed_;
  bool finished_ = true;
  bool stop_posted_ = false;
  std::optional<uint32_t> message_;
  std::atomic<State> state_ = kIdle;
  std::thread worker_;
  KSThreadManager* manager_ = nullptr;
  uint32_t serial_ = 0;
};

class KSThreadManager : public KSAlloc {
 public:
  KSThreadManager() = default;
  KSThreadManager(const KSThreadManager&) = delete;
  KSThreadManager& operator=(const KSThreadManager&) = delete;
  // Stops and destroys the threads that are left.
  ~KSThreadManager();

  // The calling thread's manager; null, told to the assert hook, when it has none.
  static KSThreadManager* Get();
  // Makes `manager` (null: none) the calling thread's; the caller keeps it.
  static void Install(KSThreadManager* manager);

  // Takes the thread over; a null one is ignored.
  void AddThread(KSThread* thread);
  void DestroyThread(KSThread* thread);
  // Ends the jobs that have returned and runs their OnCompleted, on the calling thread.
  void CallCompletionRoutines();

 private:
  Vector<KSThread*> threads_;
  uint32_t last_serial_ = 0;
};

// The calling thread's manager's completion routines; without a manager, only reports to the
// assert hook.
void KSThreadManagerCallCompletionRoutines();

}  // namespace zolf
