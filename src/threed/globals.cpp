/*
 * Keeps one PD3DLazyGlobals for each thread and works on that of the calling thread, so a listener
 * or view handle is known only on the thread that registered it or was given it. Loading the run
 * time and registering a listener make the globals on first need; releasing, unregistering and
 * broadcasting only look for them. PD3DRequireRuntime is the entry for code that cannot go on
 * without the run time.
 */
#include "threed/globals.h"

#include <algorithm>

#include "runtime/error.h"
#include "threed/runtime_loader.h"
#include "threed/view.h"

namespace zolf::threed {

PD3DLazyGlobals::~PD3DLazyGlobals() {
  // Cleared by hand, because members are destroyed only after this body, when the run time would
  // already be unloaded.
  mViewRefs.Clear();
  PD3DUnloadRuntimeForThread(mRuntimeLoaded);
}

void PD3DViewAcquire(_t_PD3DView* handle) {
  if (!handle) {
    KSAssertFailed(__FILE__, __LINE__, "view != NULL");
    return;
  }
  PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals || !globals->mViewRefs.Contains(handle)) return;
  // The handle is looked up to get the pointer kept for it, and adding that pointer again counts
  // one more use.
  globals->mViewRefs.Add(globals->mViewRefs.Find(handle));
}

void PD3DViewRelease(_t_PD3DView* handle) {
  if (!handle) {
    KSAssertFailed(__FILE__, __LINE__, "view != NULL");
    return;
  }
  PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals) {
    KSAssertFailed(__FILE__, __LINE__, "false");  // no handle was ever handed out here
    return;
  }
  globals->mViewRefs.Release(handle);
}

PD3DLazyGlobals* PD3DGetGlobals(bool create) {
  PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals && create) {
    // A raise while the globals are made turns into a null result, which the callers test for.
    Try([&] { globals = &ThreadSlot<PD3DLazyGlobals>(); });
  }
  if (!globals) KSAssertFailed(__FILE__, __LINE__, "globals != NULL");
  return globals;
}

bool PD3DLoadRuntime(const char* folder) {
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  return globals && PD3DLoadRuntimeForThread(globals->mRuntimeLoaded, folder);
}

bool PD3DGlobalsEnsureRuntime(PD3DLazyGlobals& globals) {
  return PD3DLoadRuntimeForThread(globals.mRuntimeLoaded, nullptr);
}

bool PD3DRequireRuntime() {
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  Require(globals, kErrNoMemory);
  if (!PD3DGlobalsEnsureRuntime(*globals)) {
    RaiseWithDetail(kErrNeeds3DSupport, PD3DRuntimeLoadFailure());
  }
  return true;
}

void PD3DRegisterChangeCallback(PD3DChangeCallback callback, void* client_data) {
  PD3DLazyGlobals* globals = PD3DGetGlobals(true);
  Require(globals, kErrNoMemory);
  // Equal pairs are not merged: a listener registered twice is called twice and has to be
  // unregistered twice.
  globals->mChangeCallbacks.push_back({callback, client_data});
}

void PD3DUnregisterChangeCallback(PD3DChangeCallback callback, void* client_data) {
  PD3DLazyGlobals* globals = FindThreadSlot<PD3DLazyGlobals>();
  if (!globals) return;
  auto& list = globals->mChangeCallbacks;
  const auto found =
      std::find(list.begin(), list.end(), PD3DChangeCallbackPair{callback, client_data});
  if (found != list.end()) list.erase(found);
}

void PD3DBroadcastChange(uint32_t kind, void* object) {
  // Without globals nobody can have registered: the look-up reports that, and that is all.
  PD3DLazyGlobals* globals = PD3DGetGlobals(false);
  if (!globals) return;
  // A listener may unregister itself or others: walk a copy and ask the live list each time.
  const Vector<PD3DChangeCallbackPair> copy = globals->mChangeCallbacks;
  for (const PD3DChangeCallbackPair& pair : copy) {
    if (!pair.mCallback) {
      KSAssertFailed(__FILE__, __LINE__, "callbackPair.mCallback != NULL");
      continue;
    }
    const auto& live = globals->mChangeCallbacks;
    // An unregistered listener may have freed its client data, so a pair that is gone from the
    // live list must not be called, though the copy still has it.
    if (std::find(live.begin(), live.end(), pair) != live.end()) {
      pair.mCallback(kind, object, pair.mClientData);
    }
  }
}

}  // namespace zolf::threed
