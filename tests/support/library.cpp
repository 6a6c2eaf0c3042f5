#include "support/library.h"

#include "runtime/thread.h"

namespace zolf::test {
namespace {

class LibraryForEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    RestartLibrary(InitData());
    last_raise = kNoError;
    KSSetRaiseObserver([](KSErrorCode code, void*) { last_raise = code; });
  }

  // GoogleTest reports a raise that nothing caught only as an unknown exception.
  void OnTestEnd(const testing::TestInfo& test) override {
    if (test.result()->Failed() && last_raise)
      std::printf("The last raise was 0x%08x\n", last_raise.load());
    StopLibrary();
  }

  static inline std::atomic<KSErrorCode> last_raise;
};

}  // namespace

ZolfInitData InitData(uint32_t flags) { return {.size = sizeof(ZolfInitData), .flags = flags}; }

ZolfInitData InitDataWithMemory(const ZolfMemProcs& procs) {
  ZolfInitData data = InitData();
  data.memProcs = &procs;
  return data;
}

void StopLibrary() { ZolfTerm(); }

void RestartLibrary(ZolfInitData data) {
  StopLibrary();
  ASSERT_EQ(ZolfInit(&data), kNoError);
}

}  // namespace zolf::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new zolf::test::LibraryForEachTest);
  return RUN_ALL_TESTS();
}
