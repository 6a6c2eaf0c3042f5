/*
 * Tests the parts beneath the view code: the counted pointer, the table of handles given to
 * callers, copying and comparing view records, and the change callbacks. The lifetime tests count
 * destructor calls to see exactly when an object goes. The callback tests record what each
 * listener hears while the list changes. Assertion hooks are installed for a few calls and then
 * removed, since they sit in the thread's globals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/thread.h"
#include "support/failing_allocator.h"
#include "support/library.h"
#include "threed/globals.h"
#include "threed/reference_handler.h"
#include "threed/view.h"

namespace zolf::threed {
namespace {

int destroyed = 0;
struct Counted : KSAlloc {
  virtual ~Counted() { ++destroyed; }
};

TEST(SmartPointer, CountsCopiesAndDeletesAtTheLast) {
  destroyed = 0;
  {
    SmartPointer<Counted> first(new Counted);
    SmartPointer<Counted> second = first;
    EXPECT_EQ(first.use_count(), 2);
    second = first;  // the same object: nothing changes
    EXPECT_EQ(first.use_count(), 2);
    // The second holder moves to a new object, which leaves the first with a count of 1.
    second = SmartPointer<Counted>(new Counted);
    EXPECT_EQ(first.use_count(), 1);
    // This drops the last holder of the first object, so it is deleted here; the second object
    // goes when both holders leave the block.
    first = second;
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);
}

// The count comes from the C library's heap, so a host allocator that refuses every block does
// not stop a holder of an object of that heap from being made.
TEST(SmartPointer, TakesItsCountFromTheCHeap) {
  static test::RefusingSizes memory;
  memory.Restart();
  std::vector<SmartPointer<int>> holders;
  // Room is reserved before the allocator starts refusing, so the vector does not have to grow
  // inside the loop.
  holders.reserve(100000);
  memory.refused_from = 0;
  const KSErrorCode code = Try([&] {
    while (holders.size() < holders.capacity()) holders.emplace_back(new int(0));
  });
  // Allocation is allowed again before the check, which may need memory itself.
  memory.refused_from = SIZE_MAX;
  EXPECT_EQ(code, kNoError);
}

TEST(ExternalReferences, LiveUntilTheLastRelease) {
  destroyed = 0;
  ExternalReferenceHandler<Counted> handler;
  Counted* address = nullptr;
  {
    const SmartPointer<Counted> object(new Counted);
    address = handler.Add(object);
    // Adding the same object again returns the same address but counts once more, so two releases
    // are needed. After the block the handler alone keeps the object alive.
    EXPECT_EQ(handler.Add(object), address);
  }
  EXPECT_EQ(handler.Add({}), nullptr);
  EXPECT_TRUE(handler.Release(address));
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(handler.Contains(address));
  EXPECT_TRUE(handler.Release(address));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(handler.Contains(address));

  int reports = 0;
  static int* counter;
  counter = &reports;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++*counter; };
  // The object is gone and its address is merely looked up. This release is reported, while
  // releasing null fails without a report, hence the total of 1.
  EXPECT_FALSE(handler.Release(address));
  EXPECT_FALSE(handler.Release(nullptr));
  EXPECT_EQ(reports, 1);
  current_thread->globals->assert_hook = nullptr;
}

TEST(ViewModel, CopiesAreOtherViews) {
  _t_PD3DView view;
  view.mExternalName = u"Top";
  view.mHasLighting = true;
  view.mLighting = 3;
  const _t_PD3DView copy(view);
  EXPECT_EQ(copy.mExternalName, u"Top");
  // A copy gets an internal name of its own, so it differs from its source until that name is
  // copied as well, as done for same below.
  EXPECT_NE(copy.mInternalName, view.mInternalName);
  EXPECT_FALSE(copy == view);

  _t_PD3DView same(view);
  same.mInternalName = view.mInternalName;
  EXPECT_TRUE(same == view);
  same.mCrossSection.section_capping = 1;  // capping does not count
  EXPECT_TRUE(same == view);
  same.mCrossSection.flip = 1;
  EXPECT_FALSE(same == view);
  same.mCrossSection.flip = 0;
  same.mBackgroundEntire = true;  // no background given, so EA does not count
  EXPECT_TRUE(same == view);
  same.mHasBackground = true;
  EXPECT_FALSE(same == view);
}

TEST(ChangeCallbacks, ListenersMayLeaveDuringABroadcast) {
  static std::vector<int> heard;
  heard.clear();
  const PD3DChangeCallback first = [](uint32_t kind, void*, void*) {
    heard.push_back(static_cast<int>(kind));
    // This lambda was not registered, so nothing is removed and the second listener still hears
    // the broadcast: 6, then 106.
    PD3DUnregisterChangeCallback(
        +[](uint32_t, void*, void*) {}, nullptr);
  };
  static const PD3DChangeCallback second = [](uint32_t kind, void*, void*) {
    heard.push_back(100 + static_cast<int>(kind));
  };
  // No globals yet: nothing is called or made, and the missing globals are reported.
  static std::vector<std::string> reports;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reports.emplace_back(expression);
  };
  PD3DBroadcastChange(1, nullptr);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, std::vector<std::string>{"globals != NULL"});
  // Relies on no earlier use of the 3D globals on this thread. The broadcast must not create them;
  // the registration that follows does.
  EXPECT_EQ(FindThreadSlot<PD3DLazyGlobals>(), nullptr);
  PD3DRegisterChangeCallback(first, nullptr);
  PD3DRegisterChangeCallback(second, nullptr);
  PD3DBroadcastChange(6, nullptr);
  EXPECT_EQ(heard, (std::vector<int>{6, 106}));

  // A listener that removes the next one keeps it from this broadcast.
  static const PD3DChangeCallback remover = [](uint32_t, void*, void*) {
    PD3DUnregisterChangeCallback(second, nullptr);
  };
  PD3DUnregisterChangeCallback(first, nullptr);
  PD3DUnregisterChangeCallback(second, nullptr);
  // The order matters: listeners are called as registered, so remover runs first and can take
  // second out before its turn.
  PD3DRegisterChangeCallback(remover, nullptr);
  PD3DRegisterChangeCallback(second, nullptr);
  heard.clear();
  PD3DBroadcastChange(9, nullptr);
  EXPECT_TRUE(heard.empty());
  PD3DUnregisterChangeCallback(remover, nullptr);
  PD3DUnregisterChangeCallback(remover, nullptr);  // not registered: nothing
  EXPECT_TRUE(PD3DGetGlobals(false)->mChangeCallbacks.empty());
}

}  // namespace
}  // namespace zolf::threed
