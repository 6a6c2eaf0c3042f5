// Background threads: their start, mailbox, stop and completion.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "runtime/background_thread.h"
#include "runtime/slots.h"
#include "runtime/thread.h"
#include "support/library.h"

namespace zolf {
namespace {

struct Shared {
  static constexpr Layer kLayer = Layer::kRuntime;
  int value = 0;
};

// Runs until it is asked to stop, or at once when told so.
class Job final : public KSThread {
 public:
  ~Job() override { StopAndWait(); }

  bool OnStart() override { return may_start; }
  void Run() override {
    // The worker has the globals of the thread that started it.
    seen = ThreadSlot<Shared>().value;
    while (!quick && TakeMessage() != kStopMessage) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool OnCompleted(uint32_t kind) override {
    completions.push_back(kind);
    return false;
  }
  const char* GetName() const override { return "Job"; }

  bool may_start = true;
  bool quick = false;
  std::atomic<int> seen = -1;
  std::vector<uint32_t> completions;
};

TEST(BackgroundThreads, AJobRunsOnAWorkerWithItsOwnersGlobals) {
  ThreadSlot<Shared>().value = 7;
  Job job;
  EXPECT_FALSE(job.WaitUntilDone(nullptr));  // not running
  EXPECT_FALSE(job.RequestStop(true));
  ASSERT_TRUE(job.Start());
  EXPECT_FALSE(job.Start());  // only an idle thread starts
  EXPECT_EQ(job.state(), KSThread::kRunning);
  EXPECT_FALSE(job.WaitUntilDone(nullptr));  // no stop was asked for
  EXPECT_TRUE(job.RequestStop(true));
  uint32_t result = 0;
  EXPECT_TRUE(job.WaitUntilDone(&result));
  EXPECT_EQ(result, KSThread::kCompleted);
  EXPECT_EQ(job.seen, 7);
  EXPECT_EQ(job.state(), KSThread::kIdle);
  EXPECT_TRUE(job.completions.empty());  // a wait does not complete the job
}

// With no manager, both ways in tell the assert hook so, and change nothing.
TEST(BackgroundThreads, AMissingManagerIsReported) {
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  EXPECT_EQ(KSThreadManager::Get(), nullptr);
  const std::vector<std::string> from_get = heard;
  heard.clear();
  KSThreadManagerCallCompletionRoutines();
  current_thread->globals->assert_hook = nullptr;
  const std::string missing = "ThreadLocalBlockAccess(gKSThreadManager)";
  EXPECT_EQ(from_get, std::vector<std::string>{missing});
  EXPECT_EQ(heard, (std::vector<std::string>{missing, "threadManager != NULL"}));
}

TEST(BackgroundThreads, TheManagerCompletesFinishedJobsOnItsThread) {
  EXPECT_EQ(KSThreadManager::Get(), nullptr);  // the library installs none
  KSThreadManagerCallCompletionRoutines();
  KSThreadManager manager;
  KSThreadManager::Install(&manager);
  auto* refused = new Job;
  refused->may_start = false;
  auto* quick = new Job;
  quick->quick = true;
  manager.AddThread(refused);
  manager.AddThread(quick);
  EXPECT_EQ(quick->manager(), &manager);
  EXPECT_FALSE(refused->Start());
  EXPECT_EQ(refused->state(), KSThread::kIdle);
  ASSERT_TRUE(quick->Start());
  while (!quick->HasFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  KSThreadManagerCallCompletionRoutines();
  EXPECT_EQ(quick->completions, std::vector<uint32_t>{KSThread::kCompleted});
  EXPECT_EQ(quick->state(), KSThread::kIdle);
  EXPECT_TRUE(refused->completions.empty());
  // One that still runs is stopped when its manager goes.
  refused->may_start = true;
  ASSERT_TRUE(refused->Start());
  manager.DestroyThread(quick);
  KSThreadManager::Install(nullptr);
}

}  // namespace
}  // namespace zolf
