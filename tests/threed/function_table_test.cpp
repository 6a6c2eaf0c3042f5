#include <gtest/gtest.h>

#include "runtime/atoms.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "threed/globals.h"
#include "threed/view.h"
#include "zolf/annot.h"
#include "zolf/hft.h"

namespace zolf::threed {
namespace {

HFT ThreeDTable() { return KSGetHFTByNameAndVersion(Intern("PD3D"), 0x80000); }

TEST(ThreeDTable, ListenersRunTimeAndUnsetFields) {
  const HFT table = ThreeDTable();
  ASSERT_NE(table, nullptr);
  using Register = void (*)(PD3DChangeCallback, void*);
  static int heard;
  heard = 0;
  const PD3DChangeCallback listener = [](uint32_t, void*, void* data) {
    heard += *static_cast<int*>(data);
  };
  int weight = 2;
  reinterpret_cast<Register>(table[5])(listener, &weight);
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, 2);
  reinterpret_cast<Register>(table[6])(listener, &weight);
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, 2);

  // The test program's folder holds no run time.
  using Available = uint16_t (*)();
  EXPECT_RAISES(kErrNeeds3DSupport, reinterpret_cast<Available>(table[16])());
  using State = uint16_t (*)(PDAnnot);
  EXPECT_EQ(reinterpret_cast<State>(table[37])(0), 0);
  EXPECT_EQ(reinterpret_cast<State>(table[38])(0), 0);
  EXPECT_RAISES(kErrUnfilledSelector, table[1]());
}

TEST(ThreeDTable, TheRunTimeIsAvailableOnceLoaded) {
  ASSERT_TRUE(PD3DLoadRuntime(ZOLF_SCRIPTED_RUNTIME));
  using Available = uint16_t (*)();
  EXPECT_EQ(reinterpret_cast<Available>(ThreeDTable()[16])(), 1);
}

}  // namespace
}  // namespace zolf::threed

namespace zolf::threed {
namespace {

TEST(ThreeDTable, ViewHandlesLiveWhileUsed) {
  using Use = void (*)(_t_PD3DView*);
  const HFT table = ThreeDTable();
  const auto acquire = reinterpret_cast<Use>(table[9]);
  const auto release = reinterpret_cast<Use>(table[10]);
  PD3DLazyGlobals& globals = *PD3DGetGlobals(true);
  _t_PD3DView* handle = nullptr;
  {
    const SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    handle = globals.mViewRefs.Add(view);
  }
  acquire(handle);
  release(handle);
  EXPECT_TRUE(globals.mViewRefs.Contains(handle));
  release(handle);  // the last use: the view goes
  EXPECT_FALSE(globals.mViewRefs.Contains(handle));
  // A handle that is no longer in the table is never touched.
  acquire(handle);
  EXPECT_FALSE(globals.mViewRefs.Contains(handle));
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) {};
  release(handle);
  current_thread->globals->assert_hook = nullptr;
}

}  // namespace
}  // namespace zolf::threed
