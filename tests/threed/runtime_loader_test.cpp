/*
 * Checks how the 3D run time's module is found, loaded, shared between threads and unloaded. The
 * tests load a scripted module from a folder given by the build, and a second one that lacks an
 * entry point. Each thread that loads the module holds it once until its library shuts down, and
 * the module leaves the process with the last of them. A counter placed inside the module shows
 * when that happens.
 */
#include "threed/runtime_loader.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "platform/module.h"
#include "support/library.h"
#include "threed/globals.h"
#include "threed_runtime/scripted_instance.h"

namespace zolf::threed {
namespace {

constexpr char kScripted[] = ZOLF_SCRIPTED_RUNTIME;
// The full path under which the loader opens the module, needed here to find the copy that is
// already in the process.
const std::string kScriptedFile = std::string(kScripted) + "/libdovra.so";

bool ModuleIsInProcess() {
  return static_cast<bool>(platform::Module::IfLoaded(kScriptedFile.c_str()));
}

// The module keeps the pointer and writes through it when it is unloaded, so the counter has to
// live until then. The ASSERT leaves only this helper, not the calling test.
void CountUnloads(int* counter) {
  platform::Module module = platform::Module::IfLoaded(kScriptedFile.c_str());
  ASSERT_TRUE(module);
  module.Find<scripted::SetUnloadCounterProc>(scripted::kSetUnloadCounterEntry)(counter);
}

// What a raise of PD3DRequireRuntime carries for the host.
std::string RaisedDetail() {
  // The text is copied into the returned string while the raise is still being handled. The two
  // fallback texts tell a raise without text from no raise at all.
  try {
    PD3DRequireRuntime();
  } catch (const _KSExceptionInfo& raise) {
    EXPECT_EQ(raise.code, kErrNeeds3DSupport);
    return raise.data ? static_cast<const char*>(raise.data) : "no text";
  }
  return "no raise";
}

TEST(RuntimeLoader, MissingModuleIsRaisedAndTriedAgain) {
  // The test program's own folder holds no run time.
  EXPECT_FALSE(PD3DLoadRuntime());
  EXPECT_RAISES(kErrNeeds3DSupport, PD3DRequireRuntime());
  // The raise names the file and the folder, for whoever mends the installation.
  const std::string detail = RaisedDetail();
  EXPECT_TRUE(detail.starts_with("libdovra.so, sought in " + platform::OwnModuleFolder() + ": "))
      << detail;
  EXPECT_GT(detail.find("No such file"), detail.find(": ")) << detail;
  EXPECT_EQ(PD3DCreateRuntimeInstance(), nullptr);
  EXPECT_FALSE(PD3DGetGlobals(false)->mRuntimeLoaded);
  // A failure is not remembered: the next need loads.
  EXPECT_TRUE(PD3DLoadRuntime(kScripted));
  EXPECT_TRUE(PD3DRequireRuntime());
}

TEST(RuntimeLoader, NeedsBothEntryPoints) {
  // A module with only one of the two entry points is refused as a whole and does not count as
  // loaded.
  EXPECT_FALSE(PD3DLoadRuntime(ZOLF_RUNTIME_WITHOUT_RETIRE));
  EXPECT_EQ(PD3DRuntimeLoadFailure(), std::string("libdovra.so, sought in ") +
                                          ZOLF_RUNTIME_WITHOUT_RETIRE +
                                          ": it has no entry point XyvoRetireInstanceRT");
  EXPECT_FALSE(PD3DRuntimeIsLoaded());
  EXPECT_FALSE(PD3DLoadRuntime(""));
  // A trailing slash is dropped.
  EXPECT_TRUE(PD3DLoadRuntime((std::string(kScripted) + "/").c_str()));
}

TEST(RuntimeLoader, InstancesComeFromTheModule) {
  ASSERT_TRUE(PD3DLoadRuntime(kScripted));
  XyvoInstance* instance = PD3DCreateRuntimeInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->Initialize(0));
  // The cast holds because the scripted module makes its instances as ScriptedInstance. The list
  // shows that creating an instance does not itself call Initialize.
  EXPECT_EQ(static_cast<scripted::ScriptedInstance*>(instance)->calls,
            std::vector<std::string>{"Initialize"});
  PD3DRetireRuntimeInstance(instance);
  PD3DRetireRuntimeInstance(nullptr);
}

TEST(RuntimeLoader, UnloadsWhenTheLastThreadLetsGo) {
  int unloads = 0;
  // Both threads must hold the module before either one ends; otherwise the first could unload it
  // before the second has loaded it.
  std::latch loaded(2);
  // Released after first.join(), when the first thread's library has been shut down too, so the
  // count of 0 below is read after that shut-down.
  std::latch first_done(1);
  std::thread first([&] {
    const test::StartedLibrary library;
    EXPECT_TRUE(PD3DLoadRuntime(kScripted));
    EXPECT_TRUE(PD3DLoadRuntime(kScripted));  // a thread counts once
    loaded.arrive_and_wait();
  });
  std::thread second([&] {
    const test::StartedLibrary library;
    EXPECT_TRUE(PD3DLoadRuntime(kScripted));
    XyvoInstance* instance = PD3DCreateRuntimeInstance();
    loaded.arrive_and_wait();
    CountUnloads(&unloads);
    first_done.wait();
    // The first thread's shut-down left the module to this one, whose instance still works.
    EXPECT_EQ(unloads, 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->Initialize(0));
    // The instance goes back before `library` ends with the lambda, as its code lies in the module
    // that this shut-down unloads.
    PD3DRetireRuntimeInstance(instance);
  });
  first.join();
  first_done.count_down();
  second.join();
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(ModuleIsInProcess());
}

TEST(RuntimeLoader, InstanceOutlivesNoThread) {
  int unloads = 0;
  ASSERT_TRUE(PD3DLoadRuntime(kScripted));
  CountUnloads(&unloads);
  XyvoInstance* instance = PD3DCreateRuntimeInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->Initialize(0));
  PD3DRetireRuntimeInstance(instance);
  // Restarting shuts the library down on this thread, the only one holding the module, so one
  // unload follows and the new start begins with nothing loaded.
  test::RestartLibrary(test::InitData());
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(PD3DRuntimeIsLoaded());
  EXPECT_EQ(PD3DCreateRuntimeInstance(), nullptr);
}

}  // namespace
}  // namespace zolf::threed
