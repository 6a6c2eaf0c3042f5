/*
 * Manages each thread's record and lends one thread's globals to another. Functions reach state
 * through the record's `globals` pointer, which normally points to the record's own globals and,
 * between KSThreadContextApply and KSThreadContextFree, to those of the captured thread. The
 * host's block belongs to the globals and is mirrored under a system thread key, so each switch of
 * globals also updates that key. KSThreadLocalInit must create the key before any of this.
 */
#include "runtime/thread.h"

#include <mutex>

#include "platform/thread_key.h"
#include "runtime/error.h"
#include "zolf/init.h"

namespace zolf {

constinit thread_local ThreadRecord* current_thread = nullptr;

struct KSThreadContext : KSAlloc {
  ThreadGlobals* globals = nullptr;
  KSRaiseObserver observer = nullptr;
  bool made_record = false;
};

namespace {

uint32_t host_key = 0;

// Guards the two counters below.
std::mutex serial_lock;
uint32_t live_threads = 0;
uint32_t last_serial = 0;

ThreadRecord& StartedThread() {
  Require(current_thread, kErrInternal);
  return *current_thread;
}

}  // namespace

KSErrorCode KSThreadLocalInit() {
  const std::optional<uint32_t> key = platform::CreateThreadKey();
  if (!key) return kErrInternal;
  host_key = *key;
  return kNoError;
}

void KSThreadLocalTerm() { platform::DeleteThreadKey(host_key); }

namespace {

KSErrorCode MakeRecord() {
  void* block = KSmalloc(sizeof(ThreadRecord));
  if (!block) return kErrNoMemory;
  current_thread = new (block) ThreadRecord;
  return kNoError;
}

void FreeRecord() {
  ThreadGlobals& own = current_thread->own_globals;
  // Slots go while current_thread is still set, since their destructors may look up other slots.
  own.slots.Clear();
  if (current_thread->globals->host_block) platform::SetThreadValue(host_key, nullptr);
  // Only the record's own block is freed; a borrowed one belongs to the captured thread.
  KSfree(own.host_block);
  delete std::exchange(current_thread, nullptr);
}

}  // namespace

KSErrorCode KSThreadDataInit() {
  // A record made for a worker is not counted, so it goes on to get a serial here.
  if (current_thread && current_thread->counted) return kNoError;
  if (!current_thread) {
    if (const KSErrorCode code = MakeRecord()) return code;
  }
  current_thread->counted = true;
  const std::lock_guard lock(serial_lock);
  ++live_threads;
  current_thread->own_globals.serial = ++last_serial;
  return kNoError;
}

void KSThreadDataTerm() {
  if (!current_thread) return;
  const bool counted = current_thread->counted;
  FreeRecord();
  const std::lock_guard lock(serial_lock);
  // Serials restart once no counted thread is left: after threads 1 and 2 start and 1 ends, the
  // next gets 3, but after all end it gets 1.
  if (counted && --live_threads == 0) last_serial = 0;
}

bool KSThreadDataExists() { return current_thread != nullptr; }

SlotSet& ThreadSlots() { return StartedThread().globals->slots; }

uint32_t KSGetThreadSerialNumber() { return StartedThread().globals->serial; }

void KSSetRaiseObserver(KSRaiseObserver observer) {
  StartedThread().exceptions.observer = observer;
}

KSThreadContext* KSThreadContextCapture() {
  const ThreadRecord& thread = StartedThread();
  auto* context = new KSThreadContext;
  // This is a pointer into the captured thread's state, not a copy, so that state must outlive the
  // context's use.
  context->globals = thread.globals;
  context->observer = thread.exceptions.observer;
  return context;
}

// A worker without a record of its own gets one that is not counted among the threads, so it
// takes no serial and leaves the numbering of the threads that start later alone.
void KSThreadContextApply(KSThreadContext* context) {
  context->made_record = !current_thread;
  if (context->made_record) {
    if (const KSErrorCode code = MakeRecord()) KSRaise(code);
  }
  current_thread->globals = context->globals;
  current_thread->exceptions.observer = context->observer;
  if (!platform::SetThreadValue(host_key, context->globals->host_block)) KSRaise(kErrInternal);
}

void KSThreadContextFree(KSThreadContext* context) {
  // There may be no record here, because KSThreadContextApply raises when it cannot make one.
  if (context && current_thread) {
    // The worker's own globals must be back before FreeRecord, which looks at the current globals'
    // block to decide whether to reset the key.
    current_thread->globals = &current_thread->own_globals;
    platform::SetThreadValue(host_key, current_thread->own_globals.host_block);
    if (context->made_record) FreeRecord();
  }
  delete context;
}

}  // namespace zolf

void* ZolfInitThreadLocalData(uint32_t* index, uint32_t size) {
  using namespace zolf;
  if (!current_thread) return nullptr;
  void*& block = current_thread->globals->host_block;
  // Later calls return the same block whatever size they give. It starts zeroed and is freed with
  // the record that owns these globals.
  if (!block) block = KScalloc(1, size);
  if (!block || !platform::SetThreadValue(host_key, block)) return nullptr;
  if (index) *index = host_key;
  return block;
}
