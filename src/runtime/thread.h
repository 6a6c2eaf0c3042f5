// A thread's record: its globals, its exception block and the host's block.
#pragma once

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/exception.h"

namespace zolf {

using KSRaiseObserver = void (*)(KSErrorCode code, void* data);
using KSAssertHook = void (*)(const char* file, int32_t line, const char* expression);

// A frame that the library keeps for a caller of KCPushExceptionFrame.
struct ColorFrame {
  KSExceptionFrame frame;
  void* context;
  void (*restore)(void*);
};

// Never shared between threads.
struct ExceptionBlock {
  KSRaiseObserver observer = nullptr;
  KSExceptionFrame* chain_head = nullptr;
  List<ColorFrame> color_frames;
  KSErrorCode last_code = kNoError;
  void* last_data = nullptr;
  String detail;  // the text of the last RaiseWithDetail, which its raise points to
};

// Shared with the workers that take over the thread's context.
struct ThreadGlobals {
  uint32_t serial = 0;
  KSAssertHook assert_hook = nullptr;
  void* host_block = nullptr;
  SlotSet slots;
};

struct ThreadRecord : KSAlloc {
  ThreadGlobals own_globals;
  ThreadGlobals* globals = &own_globals;
  ExceptionBlock exceptions;
  uint32_t start_count = 0;
  bool counted = false;  // among the live threads, with a serial of its own
};

// Null on a thread without library state. The library has no other thread-local variable.
extern constinit thread_local ThreadRecord* current_thread [[gnu::tls_model("initial-exec")]];

// The host's thread key lives from the first start-up to the last shut-down.
KSErrorCode KSThreadLocalInit();
void KSThreadLocalTerm();

// Makes the calling thread's record if it has none; frees it with all its slots.
KSErrorCode KSThreadDataInit();
void KSThreadDataTerm();

uint32_t KSGetThreadSerialNumber();
void KSSetRaiseObserver(KSRaiseObserver observer);

// Hands a thread's globals to a worker, which gets frames of its own. Capture runs on the thread,
// the other two on the worker; the caller keeps the two threads from working at the same time.
struct KSThreadContext;
KSThreadContext* KSThreadContextCapture();
void KSThreadContextApply(KSThreadContext* context);
void KSThreadContextFree(KSThreadContext* context);

}  // namespace zolf
