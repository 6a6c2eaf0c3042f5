// Counted start-up and shut-down, for the process and for each thread.

#include "zolf/init.h"

#include <mutex>

#include "crypto/random.h"
#include "geospatial/registry.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/extension.h"
#include "runtime/hft.h"
#include "runtime/host_memory.h"
#include "runtime/notifications.h"
#include "runtime/thread.h"
#include "runtime/workers.h"
#include "startup/init_record.h"
#include "startup/optional_modules.h"
#include "startup/plug_ins.h"
#include "startup/steps.h"
#include "startup/tables/built_in_table.h"

namespace zolf::startup {
namespace {

constexpr uint32_t kInterfaceVersion = 0x00100003;
constexpr uint64_t kLongestFriendsRecord = 262144;

std::recursive_mutex startup_lock;
uint32_t companion_count = 0;  // calls of ZolfInit that are not yet undone
uint32_t support_count = 0;    // the same for ZolfInitFriends, which ZolfInit calls
bool process_is_up = false;    // also during the first start-up and the last shut-down
void* resource_module = nullptr;
Vector<String> color_profile_folders;  // from the record of the process's first start

bool IsValid(const ZolfInitData* data, uint64_t longest_first_record) {
  return data && data->size >= kShortestInitRecord &&
         (process_is_up || data->size <= longest_first_record);
}

KSErrorCode StartProcess(ZolfInitData& data) {
  if (const KSErrorCode code = KSThreadLocalInit()) return code;
  KSAtomTableTerm();  // atoms made before the start came from another allocator
  if (const KSErrorCode code = data.memProcs ? KSSetClientMemoryProcs(*data.memProcs) : kNoError) {
    KSThreadLocalTerm();
    return code;
  }
  if (data.resourceModule) resource_module = data.resourceModule;
  if (!resource_module) resource_module = platform::OwnModuleHandle();
  data.resourceModule = resource_module;
  ConnectHooks();
  PINotifyInitTables();
  process_is_up = true;
  return kNoError;
}

void StopProcess() {
  color_profile_folders = {};  // before the host's allocator is let go
  GXThreading::DestroyThreadPool();
  KSCryptTerm();
  geo::PDGeospatialTerm();
  RunLastShutdownWork();
  HFTServersTerminate();
  PINotifyFreeTables();
  KSExtensionsTerminate();
  KSAtomTableTerm();
  KSThreadLocalTerm();
  KSResetMemoryProcs();
  resource_module = nullptr;  // a later start names its own, or gets the library's
  process_is_up = false;
}

void StartThread(const ZolfInitData& record, bool is_first) {
  const bool reduced = record.flags & kZolfInitReduced;
  ThreadSetup& setup = ThreadSlot<ThreadSetup>() = MakeThreadSetup(record);
  if (is_first) color_profile_folders = ColorProfileFolders(record);
  setup.color_profile_folders = color_profile_folders;
  if (is_first) {
    RegisterBuiltInTables(/*with_private_table=*/!reduced);
    StartProcessServices();
  }
  StartThreadServices();
  if (!is_first || reduced) return;
  if (!(setup.flags & kZolfInitNoPlugIns)) {
    ZolfLoadPlugIns(setup.plug_in_folders, setup.phase_procs);
  }
  StartServicesLeftByPlugIns();
  Broadcast(kKVAppDidInitExtensions);
  Broadcast(kKVAppDidInitialize);
}

void StopThread(bool is_last) {
  if (current_thread) Try(CloseThreadDocuments);
  // The thread that stops last tells its own observer: the one that started may be gone.
  if (is_last) {
    const ThreadSetup* setup = FindThreadSlot<ThreadSetup>();
    Try([&] { ZolfUnloadPlugIns(setup ? setup->phase_procs : KSExtensionPhaseProcs{}); });
  }
  KSThreadDataTerm();
  if (is_last) StopProcess();
}

KSErrorCode Start(ZolfInitData& data) {
  const bool is_first = !process_is_up;
  if (const KSErrorCode code = is_first ? StartProcess(data) : kNoError) return code;
  KSErrorCode code = KSThreadDataInit();
  // Counted before any plug-in runs, so that one which starts the library again only nests.
  if (!code && current_thread->start_count++ == 0) {
    code = Try([&] { StartThread(CompleteRecord(data), is_first); });
  }
  if (code) {
    StopThread(is_first);
    return code;
  }
  ++support_count;
  return kNoError;
}

// The colour engine, graphics, fonts and JPEG 2000 are linked in and start on first use; what they
// keep for the process goes with AtLastShutdown. That leaves one companion to start here.
KSErrorCode StartCompanions(const ZolfInitData& data, const ZolfBaseClient& base) {
  return data.flags & kZolfInitReduced ? kNoError : ZolfLoadOstrel(base.client);
}

}  // namespace
}  // namespace zolf::startup

using namespace zolf;
using namespace zolf::startup;

KSErrorCode ZolfInit(ZolfInitData* data) {
  const std::lock_guard lock(startup_lock);
  if (!IsValid(data, sizeof *data)) return kErrBadParameter;
  // The companions start from this record, even where ZolfInitFriends started the rest before.
  if (companion_count == 0 && data->size > sizeof *data) return kErrBadParameter;
  const ZolfBaseClient base{GetGlobalKSExtension(), nullptr};
  KSErrorCode code = companion_count == 0 ? StartCompanions(*data, base) : kNoError;
  if (!code) code = ZolfInitFriends(data, &base);
  if (!code) ++companion_count;
  if (companion_count == 0) ZolfUnloadOstrel();
  return code;
}

void ZolfTerm() {
  const std::lock_guard lock(startup_lock);
  if (ZolfGetInitCount() == 0) return;
  ZolfTermFriends();
  if (companion_count > 0 && --companion_count == 0) ZolfUnloadOstrel();
}

KSErrorCode ZolfInitFriends(ZolfInitData* data, const ZolfBaseClient* base) {
  const std::lock_guard lock(startup_lock);
  if (!IsValid(data, kLongestFriendsRecord)) return kErrBadParameter;
  if (!process_is_up && !base) return kErrRasterizerInit;
  return Start(*data);
}

void ZolfTermFriends() {
  const std::lock_guard lock(startup_lock);
  if (ZolfGetInitCount() == 0) return;
  if (support_count == 1 && current_thread->start_count == 1) Broadcast(kKVAppWillQuit);
  // The next key or vector comes from a generator seeded anew, by the procedure registered then.
  KSCryptTerm();
  --support_count;
  if (current_thread->start_count > 1) {
    --current_thread->start_count;
  } else {
    StopThread(support_count == 0);
  }
}

uint32_t ZolfGetVersion() { return kInterfaceVersion; }

uint32_t ZolfGetInitCount() { return current_thread ? current_thread->start_count : 0; }
