/*
 * Checks how a decode hands work to a caller's task scheduler and what it does when that scheduler
 * fails. RecordingScheduler wraps the worker pool's scheduler, notes the names of posted tasks and
 * can refuse posts or fake a failed wait. Its state is static and shared by the tests, so each use
 * starts with Reset. The last two tests drive SharedWork and RunAsTask directly, without an image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "codecs/jpeg/samples.h"
#include "codecs/jpeg/shared_work.h"
#include "runtime/workers.h"
#include "support/library.h"

namespace zolf::jpeg {
namespace {

// The pool's threads, with the names of the tasks posted to them and what a wait answers.
struct RecordingScheduler {
  // Guards the names while posts may come from several threads. Reset and the tests touch them
  // without it, so they must do so when no decode is running.
  static inline std::mutex lock;
  static inline std::set<std::string> names;
  static inline uint64_t forced_failure = 0;
  static inline bool refuse_posts = false;

  static TaskScheduler Make() {
    TaskScheduler scheduler = WorkerTaskScheduler();
    scheduler.post = [](TaskGroup group, const Task& task) -> uint32_t {
      {
        const std::lock_guard hold(lock);
        names.insert(task.name);
      }
      // Any value but 0 means that the post was refused. The name has been recorded by then either
      // way.
      return refuse_posts ? 1 : WorkerTaskScheduler().post(group, task);
    };
    scheduler.wait = [](TaskGroup group) {
      // The real wait still runs, so the posted tasks are done before the forced failure is
      // reported.
      return WorkerTaskScheduler().wait(group) | forced_failure;
    };
    return scheduler;
  }

  static void Reset() {
    names.clear();
    forced_failure = 0;
    refuse_posts = false;
  }
};

int FailureOf(const Data& image, const DecoderOptions& options) {
  try {
    Decode(image, options);
  } catch (const Exception& exception) {
    return exception.code();
  }
  // 0 stands for a decode that succeeded; exceptions of other types pass through to the test.
  return 0;
}

TEST(JpegTaskSchedulerTest, RowsAreReadAndMadePixelsAsNamedTasksOfTheCallersScheduler) {
  RecordingScheduler::Reset();
  // A restart marker after each row of MCUs lets rows be read independently of one another.
  const Data image = Photograph(1100, 700, "-sample 2x2 -restart 1");
  const Data wanted = Decode(image, {.performance = {.thread_count = 1}});
  const DecoderOptions options = {
      .performance = {.thread_count = 4, .scheduler = RecordingScheduler::Make()}};
  EXPECT_TRUE(Decode(image, options) == wanted);
  EXPECT_EQ(RecordingScheduler::names, (std::set<std::string>{"JpegDecHuff", "JpegDecIDCT"}));
}

TEST(JpegTaskSchedulerTest, AnIncompleteOrFailingSchedulerStopsTheDecode) {
  const Data small = Photograph(16, 16, "-grayscale");
  const Data large = Photograph(1100, 700, "-sample 2x2 -restart 1");
  // Takes a pointer to the member to clear, generic because the members differ in type.
  const auto without = [](auto member) {
    TaskScheduler scheduler = WorkerTaskScheduler();
    scheduler.*member = nullptr;
    return scheduler;
  };
  // Checked before any row is decoded, even where no task would be posted.
  EXPECT_EQ(FailureOf(small, {.performance = {.scheduler = without(&TaskScheduler::wait)}}),
            eGXJPEGErrorInvalidTaskScheduler);
  EXPECT_EQ(FailureOf(small, {.performance = {.scheduler = without(&TaskScheduler::post)}}),
            eGXJPEGErrorInvalidTaskScheduler);
  EXPECT_EQ(FailureOf(small, {.performance = {.scheduler = without(&TaskScheduler::create_group)}}),
            eGXJPEGErrorInvalidTaskScheduler);
  EXPECT_EQ(
      FailureOf(small, {.performance = {.scheduler = without(&TaskScheduler::destroy_group)}}),
      eGXJPEGErrorInvalidTaskScheduler);
  TaskScheduler no_groups = WorkerTaskScheduler();
  // An empty group handle counts as a failure to create one. It takes the large image and four
  // threads to get as far as asking for a group.
  no_groups.create_group = [] { return TaskGroup{}; };
  EXPECT_EQ(FailureOf(large, {.performance = {.thread_count = 4, .scheduler = no_groups}}),
            eGXJPEGErrorInvalidTaskScheduler);

  const DecoderOptions recorded = {
      .performance = {.thread_count = 4, .scheduler = RecordingScheduler::Make()}};
  RecordingScheduler::Reset();
  RecordingScheduler::refuse_posts = true;
  EXPECT_EQ(FailureOf(large, recorded), eGXJPEGErrorInvalidTaskScheduler);
  // A failure that a wait reports is the decode's.
  RecordingScheduler::Reset();
  // The wait's result carries the decoder's code in its upper half. Casting to 32 bits first keeps
  // the sign of a negative code from spreading.
  RecordingScheduler::forced_failure = uint64_t{static_cast<uint32_t>(eGXJPEGErrorBadHuffmanCode)}
                                       << 32;
  EXPECT_EQ(FailureOf(large, recorded), eGXJPEGErrorBadHuffmanCode);
  // Leaves no forced failure behind for a later test.
  RecordingScheduler::Reset();
}

TEST(JpegTaskSchedulerTest, EachPieceOfABusyCallerStartsBeforeItFinishes) {
  if (GXThreading::ProcessorCount() < 2) GTEST_SKIP() << "needs two of the pool's threads";
  // As the decoder reads the next band meanwhile, the pieces run side by side without it, those
  // that a task posts as well as the first.
  const size_t pieces = std::min<size_t>(GXThreading::ProcessorCount(), 3);
  std::atomic<size_t> started = 0;
  std::atomic<size_t> met = 0;  // pieces that saw the other start
  // Gives up after ten seconds, so pieces that run one after another fail the test instead of
  // hanging it.
  const auto wait_for = [](const std::atomic<size_t>& count, size_t wanted) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count < wanted && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    return count >= wanted;
  };
  // Declared after the counters that its pieces use, so it is destroyed before them.
  SharedWork work(
      "Test", pieces, pieces + 1,
      [&](size_t, size_t) {
        ++started;
        if (wait_for(started, pieces)) ++met;
      },
      WorkerTaskScheduler(), /*busy=*/true);
  // Waiting here, ahead of Finish, proves that the pieces met while the caller gave no help.
  EXPECT_TRUE(wait_for(met, pieces));
  work.Finish();
}

TEST(JpegTaskSchedulerTest, ATaskGivesTheCodeOfWhatStoppedIt) {
  EXPECT_EQ(RunAsTask([] {}), 0u);
  // The task's result is unsigned, so it is cast back to compare with the decoder's signed codes.
  EXPECT_EQ(static_cast<int32_t>(RunAsTask([] { throw Exception(eGXJPEGErrorBadScanHeader); })),
            eGXJPEGErrorBadScanHeader);
  EXPECT_EQ(RunAsTask([] { Raise(kErrNoMemory); }), kErrNoMemory);
  // Something thrown that is no Exception still becomes a code and does not escape the task.
  EXPECT_EQ(static_cast<int32_t>(RunAsTask([] { throw 5; })), eGXJPEGErrorUnexpectedException);
}

}  // namespace
}  // namespace zolf::jpeg
