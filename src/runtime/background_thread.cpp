/*
 * Runs a job on a worker thread and hands its end back to the owner. Start takes the object from
 * idle to running, and Work runs the job and sets finished_. The state stays running until EndJob
 * joins the worker, either from WaitUntilDone after a requested stop or from the manager's
 * CallCompletionRoutines. lock_ guards the message and the flags. The manager, one per thread
 * slot, owns the threads added to it.
 */
#include "runtime/background_thread.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "runtime/error.h"
#include "runtime/slots.h"
#include "runtime/thread.h"

namespace zolf {
namespace {

struct ThreadManagerSlot {
  static constexpr Layer kLayer = Layer::kRuntime;
  KSThreadManager* manager = nullptr;
};

// How long a wait lasts before it looks again.
constexpr auto kWaitStep = std::chrono::milliseconds(1000);

}  // namespace

KSThread::~KSThread() {
  if (!worker_.joinable()) return;
  PostMessage(kStopMessage);
  worker_.join();
}

bool KSThread::Start() {
  // OnStart is asked only when idle, and its refusal leaves everything unchanged.
  if (state() != kIdle || !OnStart()) return false;
  // Captured here because it must be the starting thread's context; Work frees it, or the handler
  // below when no worker came to be.
  KSThreadContext* const context = KSThreadContextCapture();
  {
    const std::lock_guard lock(lock_);
    finished_ = false;
    stop_posted_ = false;
    message_ = kRunMessage;
  }
  state_.store(kRunning, std::memory_order_release);
  try {
    worker_ = std::thread([this, context] { Work(context); });
  } catch (const std::system_error&) {
    KSThreadContextFree(context);
    const std::lock_guard lock(lock_);
    finished_ = true;
    message_.reset();
    state_.store(kIdle, std::memory_order_release);
    return false;
  }
  return true;
}

void KSThread::Work(KSThreadContext* context) {
  if (!Try([&] { KSThreadContextApply(context); })) {
    {
      // A stop that came first stays for the job to see.
      const std::lock_guard lock(lock_);
      if (message_ == kRunMessage) message_.reset();
    }
    // An exception that left the thread's function would end the process.
    Try([this] { Run(); });
  }
  KSThreadContextFree(context);
  const std::lock_guard lock(lock_);
  finished_ = true;
  finished_changed_.notify_all();
}

// There is one slot, so a new message replaces one that has not been taken.
bool KSThread::PostMessage(uint32_t message) {
  const std::lock_guard lock(lock_);
  if (state() != kRunning) return false;
  message_ = message;
  return true;
}

std::optional<uint32_t> KSThread::TakeMessage() {
  const std::lock_guard lock(lock_);
  return std::exchange(message_, std::nullopt);
}

// PostMessage takes the lock itself, so it is called before the lock is taken here.
bool KSThread::RequestStop(bool) {
  if (!PostMessage(kStopMessage)) return false;
  const std::lock_guard lock(lock_);
  stop_posted_ = true;
  return true;
}

bool KSThread::WaitUntilDone(uint32_t* result) {
  {
    std::unique_lock lock(lock_);
    // Without a requested stop the wait is refused, as nothing would have told the job to end.
    if (state() != kRunning || !stop_posted_) return false;
    while (!finished_) finished_changed_.wait_for(lock, kWaitStep);
  }
  EndJob();
  if (result) *result = kCompleted;
  return true;
}

// True from the end of Work until EndJob, so a finished job is reported until someone collects it.
bool KSThread::HasFinished() {
  const std::lock_guard lock(lock_);
  return state() == kRunning && finished_;
}

void KSThread::EndJob() {
  // Joined before locking, because Work needs the lock for its last step and would otherwise never
  // end.
  if (worker_.joinable()) worker_.join();
  const std::lock_guard lock(lock_);
  stop_posted_ = false;
  message_.reset();
  state_.store(kIdle, std::memory_order_release);
}

KSThreadManager::~KSThreadManager() {
  for (KSThread* thread : threads_) {
    // Stopped before deletion, since Run may still be using the object.
    thread->StopAndWait();
    delete thread;
  }
}

KSThreadManager* KSThreadManager::Get() {
  const ThreadManagerSlot* slot = FindThreadSlot<ThreadManagerSlot>();
  KSThreadManager* const manager = slot ? slot->manager : nullptr;
  if (!manager) KSAssertFailed(__FILE__, __LINE__, "ThreadLocalBlockAccess(gKSThreadManager)");
  return manager;
}

void KSThreadManager::Install(KSThreadManager* manager) {
  ThreadSlot<ThreadManagerSlot>().manager = manager;
}

void KSThreadManager::AddThread(KSThread* thread) {
  if (!thread) return;
  threads_.push_back(thread);
  thread->manager_ = this;
  thread->serial_ = ++last_serial_;
}

// A thread that is not in the list is left alone, not deleted.
void KSThreadManager::DestroyThread(KSThread* thread) {
  const auto found = std::find(threads_.begin(), threads_.end(), thread);
  if (found == threads_.end()) return;
  threads_.erase(found);
  thread->StopAndWait();
  delete thread;
}

void KSThreadManager::CallCompletionRoutines() {
  // Collected first, because a routine that destroys its thread changes threads_ during the walk.
  Vector<KSThread*> finished;
  for (KSThread* thread : threads_) {
    if (thread->HasFinished()) finished.push_back(thread);
  }
  // A completion routine may destroy its own thread, and only that.
  for (KSThread* thread : finished) {
    // The thread is idle again before its routine is called, so the routine may start it anew.
    thread->EndJob();
    thread->OnCompleted(KSThread::kCompleted);
  }
}

void KSThreadManagerCallCompletionRoutines() {
  KSThreadManager* const manager = KSThreadManager::Get();
  if (!manager) return KSAssertFailed(__FILE__, __LINE__, "threadManager != NULL");
  manager->CallCompletionRoutines();
}

}  // namespace zolf
