// Progress reports as a host's monitor hears them.

#include <vector>

#include "support/library.h"
#include "values/progress.h"

namespace zolf {
namespace {

// What a recording host has heard so far. The callbacks reach it through the data pointer given to
// the monitor, so it has to outlive the monitor that reports to it.
struct Heard {
  int begins = 0, ends = 0, durations = 0;
  std::vector<int32_t> values;
  int texts = 0;
  int32_t duration = 0;
};

// Builds a host's record in which each lambda, having no captures, turns into a C function
// pointer. The size is what the record claims about itself: a smaller one can be passed although
// all the procedures are filled in.
KSProgressProcs Procs(size_t size = sizeof(KSProgressProcs)) {
  return {.size = size,
          .beginOperation = [](void* data) { ++static_cast<Heard*>(data)->begins; },
          .endOperation = [](void* data) { ++static_cast<Heard*>(data)->ends; },
          .setDuration =
              [](int32_t duration, void* data) {
                ++static_cast<Heard*>(data)->durations;
                static_cast<Heard*>(data)->duration = duration;
              },
          .setCurrValue = [](int32_t value,
                             void* data) { static_cast<Heard*>(data)->values.push_back(value); },
          .getDuration = [](void* data) { return static_cast<Heard*>(data)->duration; },
          .getCurrValue = [](void*) { return int32_t{0}; },
          .setText = [](KSText, void* data) { ++static_cast<Heard*>(data)->texts; }};
}

// Runs one operation from 0 up to and including last, and returns the values that got through to
// the host.
std::vector<int32_t> Reported(uint32_t duration, uint32_t last) {
  Heard heard;
  const KSProgressProcs procs = Procs();
  KSProgressMonitorC monitor(&procs, &heard, nullptr, nullptr, 0);
  PMScope scope(monitor);
  monitor.SetDuration(duration);
  for (uint32_t value = 0; value <= last; ++value) monitor.SetCurrValue(value);
  return heard.values;
}

TEST(Progress, ValuesAreReportedEveryTwoHundredthOfTheDuration) {
  std::vector<int32_t> expected;
  // With 1000 the step is 1000 / 200 = 5, so 5, 10 and so on up to 995 are heard. Neither the
  // starting 0 nor the final 1000 is among them.
  for (int32_t value = 5; value < 1000; value += 5) expected.push_back(value);
  EXPECT_EQ(Reported(1000, 1000), expected);
  // A two-hundredth of 100 is less than 1, so each change is reported. With a duration of 0
  // nothing is.
  EXPECT_EQ(Reported(100, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(Reported(0, 10).empty());
}

TEST(Progress, ARecordWithoutEveryProcedureHearsOnlyBeginAndEnd) {
  Heard heard;
  // With 8-byte pointers, 56 bytes end before setText, the eighth field given, so the record
  // claims to lack it. The others it does cover, setDuration among them, are then left alone as
  // well.
  const KSProgressProcs procs = Procs(56);
  {
    // The inner block closes the scope, so that the end has been reported before the counts are
    // checked.
    KSProgressMonitorC monitor(&procs, &heard, nullptr, nullptr, 0);
    PMScope scope(monitor);
    monitor.SetDuration(100);
    monitor.SetCurrValue(50);
    monitor.SetTextFromCode(kErrBadParameter);
  }
  EXPECT_EQ(heard.begins, 1);
  EXPECT_EQ(heard.ends, 1);
  EXPECT_EQ(heard.durations + heard.texts, 0);
  EXPECT_TRUE(heard.values.empty());
}

TEST(Progress, CancellingRaisesAfterTheValueIsStoredAndTheScopeStillEnds) {
  Heard heard;
  const KSProgressProcs procs = Procs();
  // This host answers yes whenever it is asked whether to cancel, yet 40 is stored and reported
  // before the error leaves SetCurrValue.
  KSProgressMonitorC monitor(
      &procs, &heard, [](void*) -> KSBool { return true; }, nullptr, kErrBadParameter);
  EXPECT_RAISES(kErrBadParameter, {
    PMScope scope(monitor);
    monitor.SetDuration(100);
    monitor.SetCurrValue(40);
  });
  EXPECT_EQ(monitor.GetCurrValue(), 40u);
  EXPECT_EQ(heard.values, std::vector<int32_t>{40});
  EXPECT_EQ(heard.begins, 1);
  EXPECT_EQ(heard.ends, 1);
}

// A raise from the host's end report reaches the caller when the block ends normally; a block
// left by an error keeps that error, and either way the host hears of one end only.
TEST(Progress, AnErrorOfTheHostsEndReportPassesUnlessAnotherCameFirst) {
  struct Case {
    KSErrorCode in_block;
    KSErrorCode expected;
  };
  // In the first case the block gets as far as End, whose error must come out. In the second the
  // block raises first, End is never called, and the host's error while the scope unwinds must not
  // replace the earlier one.
  for (const Case& c : {Case{kNoError, kErrNoMemory}, Case{kErrBadParameter, kErrBadParameter}}) {
    Heard heard;
    KSProgressProcs procs = Procs();
    procs.endOperation = [](void* data) {
      // Counted before the raise, so that an end which fails is still heard.
      ++static_cast<Heard*>(data)->ends;
      Raise(kErrNoMemory);
    };
    KSProgressMonitorC monitor(&procs, &heard, nullptr, nullptr, 0);
    EXPECT_EQ(Try([&] {
                PMScope scope(monitor);
                RaiseIfError(c.in_block);
                scope.End();
              }),
              c.expected);
    // An End that raised counts as done: the destructor must not report a second time.
    EXPECT_EQ(heard.ends, 1);
  }
}

TEST(Progress, TextsFromCodes) {
  Heard heard;
  const KSProgressProcs procs = Procs();
  KSProgressMonitorC monitor(&procs, &heard, nullptr, nullptr, 0);
  monitor.SetTextFromCode(kErrBadParameter);
  EXPECT_EQ(heard.texts, 1);
  ASSERT_NE(monitor.GetText(), nullptr);
  EXPECT_FALSE(KSTextIsEmpty(monitor.GetText()));
  // This code brings no text, so the host hears nothing and the count stays at 1.
  monitor.SetTextFromCode(0x40000000);
  EXPECT_EQ(heard.texts, 1);
}

}  // namespace
}  // namespace zolf
