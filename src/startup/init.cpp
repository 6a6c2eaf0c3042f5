#include "zolf/init.h"

#include <mutex>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/host_memory.h"
#include "runtime/notifications.h"
#include "runtime/setup.h"
#include "runtime/thread.h"
#include "runtime/workers.h"
#include "startup/steps.h"

using namespace zolf;

namespace {
std::recursive_mutex startup_lock;
uint32_t support_count = 0;
}  // namespace

KSErrorCode ZolfInit(ZolfInitData* data) {
  const std::lock_guard lock(startup_lock);
  const bool first = support_count++ == 0;
  if (first) {
    if (data->memProcs) KSSetClientMemoryProcs(*data->memProcs);
    KSThreadLocalInit();
    startup::ConnectHooks();
    PINotifyInitTables();
  }
  KSThreadDataInit();
  if (current_thread->start_count++) return kNoError;
  return Try([&] {
    ThreadSetup& setup = ThreadSlot<ThreadSetup>();
    setup.flags = data->flags;
    setup.fixed_time = data->flags & kZolfInitFixedTime;
    setup.ram_files_may_spill = data->flags & kZolfInitRamFilesMaySpill;
    if (first) startup::StartProcessServices();
    startup::StartThreadServices();
  });
}

void ZolfTerm() {
  const std::lock_guard lock(startup_lock);
  if (!current_thread) return;
  --support_count;
  if (--current_thread->start_count) return;
  Try(startup::CloseThreadDocuments);
  KSThreadDataTerm();
  if (support_count) return;
  GXThreading::DestroyThreadPool();
  RunLastShutdownWork();
  PINotifyFreeTables();
  KSAtomTableTerm();
  KSThreadLocalTerm();
  KSResetMemoryProcs();
}
