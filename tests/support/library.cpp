#include "support/library.h"

namespace zolf::test {
namespace {

class LibraryForEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { RestartLibrary(InitData()); }
  void OnTestEnd(const testing::TestInfo&) override { StopLibrary(); }
};

}  // namespace

ZolfInitData InitData(uint32_t flags) { return {.size = sizeof(ZolfInitData), .flags = flags}; }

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
