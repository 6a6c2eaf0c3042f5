// A thread's 3D state: whether it uses the run time, and the listeners of 3D changes.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "threed/reference_handler.h"

namespace zolf::threed {

// Told of a change of the given kind; what `object` points to depends on the kind.
using PD3DChangeCallback = void (*)(uint32_t kind, void* object, void* client_data);

struct PD3DChangeCallbackPair {
  PD3DChangeCallback mCallback = nullptr;
  void* mClientData = nullptr;
  bool operator==(const PD3DChangeCallbackPair&) const = default;
};

struct _t_PD3DView;

struct PD3DLazyGlobals {
  static constexpr Layer kLayer = Layer::kThreeD;

  PD3DLazyGlobals() = default;
  PD3DLazyGlobals(const PD3DLazyGlobals&) = delete;
  // Lets go of the views handed out first, while the run time that their scenes may use is
  // still loaded, then of the run time, then of the listeners.
  ~PD3DLazyGlobals();

  bool mRuntimeLoaded = false;
  Vector<PD3DChangeCallbackPair> mChangeCallbacks;
  ExternalReferenceHandler<_t_PD3DView> mViewRefs;
};

// One more use of a view handle that the thread handed out; any other handle changes nothing.
void PD3DViewAcquire(_t_PD3DView* handle);
// One use less; the view goes with its last use unless something else holds it.
void PD3DViewRelease(_t_PD3DView* handle);

// The thread's 3D globals, made when `create` is set; else null when there are none, after an
// assertion report.
PD3DLazyGlobals* PD3DGetGlobals(bool create);

// Whether the run time is loaded for the thread of `globals`; when it is not, it is loaded from the
// library's own folder. A failure is tried again at the next call.
bool PD3DGlobalsEnsureRuntime(PD3DLazyGlobals& globals);

// Loads the run time for the calling thread (from `folder`, or from the library's own). Never
// raises; a failure is tried again at the next need.
bool PD3DLoadRuntime(const char* folder = nullptr);

// True when the run time can be used; raises kErrNeeds3DSupport when it cannot be loaded, and
// kErrNoMemory when the thread's globals cannot be made.
bool PD3DRequireRuntime();

void PD3DRegisterChangeCallback(PD3DChangeCallback callback, void* client_data);
// Removes the first equal pair; nothing when there is none.
void PD3DUnregisterChangeCallback(PD3DChangeCallback callback, void* client_data);

// Calls each registered listener that is still registered when its turn comes. A listener
// registered meanwhile hears the next broadcast. A listener's raise passes out.
void PD3DBroadcastChange(uint32_t kind, void* object);

}  // namespace zolf::threed
