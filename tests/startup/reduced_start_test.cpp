#include <thread>

#include "runtime/atoms.h"
#include "support/library.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

TEST(StartUp, AReducedStartUpLoadsNoPlugInsAndNoPrivateTable) {
  EXPECT_EQ(ZolfGetVersion(), 0x00100003u);
  std::thread([] {
    EXPECT_EQ(ZolfGetFlags(), 0u);
    EXPECT_EQ(ZolfGetInitCount(), 0u);
    EXPECT_EQ(ZolfGetVersion(), 0x00100003u);
  }).join();
  test::RestartLibrary(test::InitData(kZolfInitReduced));
  EXPECT_EQ(ZolfGetFlags(), uint32_t{kZolfInitNoPlugIns});
  EXPECT_EQ(KSGetHFTByNameAndVersion(Intern("ZolfPriv"), 0), nullptr);
  test::RestartLibrary(test::InitData());
  EXPECT_EQ(ZolfGetFlags(), 0u);
  EXPECT_NE(KSGetHFTByNameAndVersion(Intern("ZolfPriv"), 0), nullptr);
}

}  // namespace
}  // namespace zolf
