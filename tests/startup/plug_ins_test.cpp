#include <filesystem>
#include <semaphore>
#include <thread>

#include "runtime/extension.h"
#include "runtime/hft.h"
#include "runtime/thread.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/atom.h"

namespace zolf {
namespace {

using Log = std::vector<std::string>;

int Greet() { return 100; }
HFT greeting = nullptr;

std::string NameOf(KSExtension extension) {
  char name[100];
  KSExtensionGetName(extension, name, sizeof name);
  return name;
}

// The first plug-in's handshake is the host's chance to offer a table.
void Progress(KSExtension extension, int32_t phase, void* log) {
  if (!KSGetHFTByNameAndVersion(KSAtomFromString("Greeting"), 0)) {
    greeting = nullptr;
    greeting = HFTNew(
        HFTServerNew(
            "Greeting", [](HFTServer, uint32_t, void*) { return greeting; }, nullptr, nullptr),
        1);
    HFTSetEntry(greeting, 1, reinterpret_cast<HFTEntry>(Greet), kHFTEntryReplaceable);
  }
  static_cast<Log*>(log)->push_back(std::to_string(phase) + " " + NameOf(extension));
}

void Failure(KSExtension, int32_t, KSErrorCode code, void* log) {
  char message[100] = "";
  static_cast<Log*>(log)->push_back(KSGetErrorString(code, message, sizeof message));
}

class PlugIns : public testing::Test {
 protected:
  ZolfInitData Record(uint32_t flags = 0) {
    ZolfInitData data = test::InitData(flags);
    data.phaseProcs = &observer_;
    data.plugInFolderCount = 1;
    data.plugInFolders = folders_;
    return data;
  }

  Log log_;
  const KSExtensionPhaseProcs observer_{Progress, Failure, &log_};
  // The files lie one level below the folder that is named.
  const std::u16string folder_ = std::filesystem::path(platform::ExecutableFolder()).u16string();
  const KSUTF16* const folders_[1] = {folder_.c_str()};
};

TEST_F(PlugIns, GoThroughAllPhasesInOrder) {
  test::RestartLibrary(Record());
  // Three replaced the entry, and the one that failed its init was taken out of the chain.
  EXPECT_EQ(reinterpret_cast<int (*)()>(greeting[1])(), 102);
  test::StopLibrary();
  EXPECT_EQ(log_, (Log{"0 zolfpi.ppi", "0 alpha.ppi", "0 Broken.ppi", "0 copy.ppi",
                       "Two plug-ins are attempting to register with the same name.",
                       "0 refusing.ppi", "The plug-in failed to load.", "1 zolfpi.ppi",
                       "1 alpha.ppi", "1 Broken.ppi", "2 zolfpi.ppi", "2 alpha.ppi", "2 Broken.ppi",
                       "3 zolfpi.ppi", "3 alpha.ppi", "3 Broken.ppi",
                       "The plug-in failed to initialize.", "4 alpha.ppi", "4 zolfpi.ppi"}));
}

// Each plug-in that fails a phase leaves a handler line with its code on the standard error stream.
TEST_F(PlugIns, LogEachFailedPhase) {
  testing::internal::CaptureStderr();
  test::RestartLibrary(Record());
  test::StopLibrary();
  const std::string logged = testing::internal::GetCapturedStderr();
  for (const char* code : {"(err 0x400b0005)\n", "(err 0x400b0008)\n", "(err 0x400b0004)\n"}) {
    EXPECT_NE(logged.find(std::string("extension.cpp line ")), std::string::npos) << logged;
    EXPECT_NE(logged.find(code), std::string::npos) << code << logged;
  }
}

// A plug-in that refuses its entry point may have left code of its own running.
TEST_F(PlugIns, KeepTheFileOfOneThatRefusesItsEntryPoint) {
  const std::string file = platform::ExecutableFolder() + "/plug_ins/refusing.ppi";
  test::RestartLibrary(Record());
  test::StopLibrary();
  EXPECT_TRUE(platform::Module::IfLoaded(file.c_str()));
  EXPECT_FALSE(
      platform::Module::IfLoaded((platform::ExecutableFolder() + "/plug_ins/alpha.ppi").c_str()));
}

// Every file named like the built-in plug-in, in any case, starts first and stops last; a file
// named only by its extension is a plug-in as well.
TEST_F(PlugIns, KeepTheBuiltInOnesLastWhateverTheirCase) {
  namespace fs = std::filesystem;
  const test::TempFolder first, second;
  const fs::path built = fs::path(platform::ExecutableFolder()) / "plug_ins";
  fs::copy_file(built / "alpha.ppi", first / "ZOLFPI.PPI");
  fs::copy_file(built / "zolfpi.ppi", second / "zolfpi.ppi");
  fs::copy_file(built.parent_path() / "spare/plug_ins/gamma.ppi", second / ".ppi");
  const std::u16string named[2] = {fs::path(first.path()).u16string(),
                                   fs::path(second.path()).u16string()};
  const KSUTF16* const folders[2] = {named[0].c_str(), named[1].c_str()};
  ZolfInitData data = Record();
  data.plugInFolderCount = 2;
  data.plugInFolders = folders;
  test::RestartLibrary(data);
  test::StopLibrary();
  const Log starts(log_.begin(), log_.begin() + 3);
  const Log stops(log_.end() - 3, log_.end());
  EXPECT_EQ(starts, (Log{"0 ZOLFPI.PPI", "0 zolfpi.ppi", "0 .ppi"}));
  EXPECT_EQ(stops, (Log{"4 .ppi", "4 ZOLFPI.PPI", "4 zolfpi.ppi"}));
}

// A plug-in whose unload procedure raises still stops; the error is logged and asserted.
TEST_F(PlugIns, StopEvenWhenTheirUnloadProcedureRaises) {
  namespace fs = std::filesystem;
  const test::TempFolder folder;
  const fs::path built = fs::path(platform::ExecutableFolder()) / "spare/plug_ins";
  fs::copy_file(built / "raising.ppi", folder / "raising.ppi");
  const std::u16string named = fs::path(folder.path()).u16string();
  const KSUTF16* const folders[1] = {named.c_str()};
  ZolfInitData data = Record();
  data.plugInFolders = folders;
  test::RestartLibrary(data);
  static std::vector<std::string> reports;
  reports.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reports.emplace_back(expression);
  };
  testing::internal::CaptureStderr();
  test::StopLibrary();
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reports, (Log{"the plug-in's unload procedure raised"}));
  EXPECT_NE(logged.find("(err 0x40000003)"), std::string::npos) << logged;
  EXPECT_EQ(log_, (Log{"0 raising.ppi", "1 raising.ppi", "2 raising.ppi", "3 raising.ppi",
                       "4 raising.ppi"}));
}

// The thread that stops the library last tells its own observer, which the host still holds; the
// first thread's may be gone with it.
TEST_F(PlugIns, StopUnderTheObserverOfTheThreadThatStopsLast) {
  test::RestartLibrary(Record());
  Log last_log;
  const KSExtensionPhaseProcs last_observer{Progress, Failure, &last_log};
  std::binary_semaphore started(0), first_stopped(0);
  std::thread last([&] {
    ZolfInitData data = Record();
    data.phaseProcs = &last_observer;
    EXPECT_EQ(ZolfInit(&data), kNoError);
    started.release();
    first_stopped.acquire();
    ZolfTerm();
  });
  started.acquire();
  test::StopLibrary();
  first_stopped.release();
  last.join();
  EXPECT_EQ(std::ranges::count_if(log_, [](const std::string& line) { return line[0] == '4'; }), 0);
  EXPECT_EQ(last_log, (Log{"4 alpha.ppi", "4 zolfpi.ppi"}));
}

TEST_F(PlugIns, AreLeftAloneWhenTheFlagsSaySo) {
  for (const uint32_t flags : {kZolfInitNoPlugIns, kZolfInitReduced}) {
    test::RestartLibrary(Record(flags));
    EXPECT_EQ(ZolfGetFlags(), kZolfInitNoPlugIns);
  }
  test::StopLibrary();
  EXPECT_TRUE(log_.empty());
}

TEST_F(PlugIns, StartAndStopSurviveEachFailedAllocation) {
  test::FailEachAllocation([] { KSAtomFromString("a name of the host's"); }, Record());
}

}  // namespace
}  // namespace zolf
