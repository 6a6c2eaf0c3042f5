/*
 * Runs tasks on worker threads behind a table of function pointers, for which a caller can pass
 * its own. TaskBatch takes a group from the table, posts to it, waits for it and destroys it.
 * RunAsTask turns what a body throws into a number, and after the wait that number becomes an
 * exception again on the waiting thread.
 */
#include "codecs/jpeg/task_scheduler.h"

#include "codecs/jpeg/error.h"
#include "runtime/workers.h"

namespace zolf::jpeg {
namespace {

constexpr int kFailureShift = 32;

GXThreading::Worker* WorkerOf(TaskGroup group) { return static_cast<GXThreading::Worker*>(group); }

TaskGroup CreateWorkerGroup() {
  TaskGroup group = nullptr;
  // A failure here leaves the group null, which TaskBatch's constructor turns into an exception.
  // The group owns the worker until DestroyWorkerGroup.
  Try([&] { group = GXThreading::CreateWorker().release(); });
  return group;
}

uint32_t PostToWorker(TaskGroup group, const Task& task) {
  return WorkerOf(group)->Schedule({task.argument, task.procedure, task.name});
}

uint64_t WaitForWorker(TaskGroup group) {
  GXThreading::Worker* worker = WorkerOf(group);
  worker->Wait();
  // The status goes in the upper half, where TaskBatch::Wait looks for it.
  return uint64_t{worker->GetStatus()} << kFailureShift;
}

void DestroyWorkerGroup(TaskGroup group) { delete WorkerOf(group); }

// A code that a task gave, thrown as what it was.
[[noreturn]] void ThrowTaskFailure(uint32_t code) {
  const auto signed_code = static_cast<int32_t>(code);
  if (signed_code < 0) throw Exception(static_cast<GXJPEGError>(signed_code));
  Raise(code);
}

}  // namespace

const TaskScheduler& WorkerTaskScheduler() {
  static const TaskScheduler scheduler = {.create_group = CreateWorkerGroup,
                                          .post = PostToWorker,
                                          .wait = WaitForWorker,
                                          .destroy_group = DestroyWorkerGroup};
  return scheduler;
}

uint32_t RunAsTask(FunctionRef<void()> body) {
  // Stays in place when the body throws something that neither of the first two handlers knows.
  auto code = static_cast<uint32_t>(eGXJPEGErrorUnexpectedException);
  const KSErrorCode raised = Try([&] {
    try {
      body();
      code = 0;
    } catch (const Exception& exception) {
      code = static_cast<uint32_t>(exception.code());
    } catch (const _KSExceptionInfo&) {
      // Passed on to the Try outside, which returns its code; the last handler would otherwise
      // swallow it.
      throw;
    } catch (...) {
    }
  });
  return raised != kNoError ? raised : code;
}

TaskBatch::TaskBatch(const TaskScheduler& scheduler) : scheduler_(scheduler) {
  Expect(scheduler.IsComplete(), eGXJPEGErrorInvalidTaskScheduler);
  group_ = scheduler.create_group();
  Expect(group_ != nullptr, eGXJPEGErrorInvalidTaskScheduler);
}

TaskBatch::~TaskBatch() {
  if (!waited_) Wait();
  scheduler_.destroy_group(group_);
}

void TaskBatch::Post(const Task& task) {
  // Cleared before the post, so that the destructor waits even if the post itself throws.
  waited_ = false;
  if (scheduler_.post(group_, task) == 0) return;
  // A group that has seen a task fail may take no more.
  if (const uint32_t failure = Wait()) ThrowTaskFailure(failure);
  throw Exception(eGXJPEGErrorInvalidTaskScheduler);
}

void TaskBatch::Finish() {
  if (const uint32_t failure = Wait()) ThrowTaskFailure(failure);
}

uint32_t TaskBatch::Wait() {
  waited_ = true;
  return static_cast<uint32_t>(scheduler_.wait(group_) >> kFailureShift);
}

}  // namespace zolf::jpeg
