// How the JPEG codec hands named tasks to its caller's threads, and collects their failures.
#pragma once

#include <cstdint>

#include "runtime/function_ref.h"

namespace zolf::jpeg {

// A task gives 0, or the code that stopped it: a codec code (negative) or a library error code.
struct Task {
  void* argument;
  uint32_t (*procedure)(void* argument);
  const char* name;
};

using TaskGroup = void*;

// The codec needs create_group, post, wait and destroy_group; it never calls the other two.
struct TaskScheduler {
  TaskGroup (*create_group)() = nullptr;  // null when no group can be made
  // 0 once the task is queued. A task of the group may post to it too.
  uint32_t (*post)(TaskGroup group, const Task& task) = nullptr;
  // Returns when every task posted so far has ended, with the first failure in the upper half.
  uint64_t (*wait)(TaskGroup group) = nullptr;
  void (*reserved[2])(TaskGroup group) = {nullptr, nullptr};
  void (*destroy_group)(TaskGroup group) = nullptr;

  bool IsComplete() const { return create_group && post && wait && destroy_group; }
};

// The process's pool of worker threads.
const TaskScheduler& WorkerTaskScheduler();

// Runs a body as a task: what it throws becomes the task's code, -108 when it carries none.
uint32_t RunAsTask(FunctionRef<void()> body);

// One group of tasks. Throws eGXJPEGErrorInvalidTaskScheduler for an incomplete scheduler.
class TaskBatch {
 public:
  explicit TaskBatch(const TaskScheduler& scheduler);
  ~TaskBatch();
  TaskBatch(const TaskBatch&) = delete;
  TaskBatch& operator=(const TaskBatch&) = delete;

  // Throws eGXJPEGErrorInvalidTaskScheduler when the scheduler refuses it.
  void Post(const Task& task);
  // Posts from a running task of this batch: a wait, which waits for that task, waits for this
  // one too. False when the scheduler refuses it.
  bool PostFromTask(const Task& task) { return scheduler_.post(group_, task) == 0; }
  // Waits for the posted tasks, then throws the failure of the first that failed.
  void Finish();

 private:
  // The failure that a wait reports, 0 for none.
  uint32_t Wait();

  const TaskScheduler& scheduler_;
  TaskGroup group_;
  bool waited_ = true;
};

}  // namespace zolf::jpeg
