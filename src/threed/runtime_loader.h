// The 3D run time, libdovra.so: loaded once for the process from the library's own folder, on the
// first need of any thread, and unloaded when the last thread that loaded it lets it go.
#pragma once

#include <string>

#include "threed/runtime_interface.h"

namespace zolf::threed {

inline constexpr char kRuntimeFile[] = "libdovra.so";

// Loads the run time from `folder`, or from the library's own folder when it is null; never
// from a search path. True when it is loaded, now or before. Never raises: a failure leaves
// nothing loaded, and the next call tries again. The first success sets `thread_counted`, the
// calling thread's mark that it is one of the module's users.
bool PD3DLoadRuntimeForThread(bool& thread_counted, const char* folder);

// Ends a thread's use of the run time, marked by `thread_counted`; the last user's call tells
// the module (XyvoUnloadRT, when it has one) and unloads it.
void PD3DUnloadRuntimeForThread(bool& thread_counted);

// Null when the run time is not loaded or makes no instance.
XyvoInstance* PD3DCreateRuntimeInstance();
void PD3DRetireRuntimeInstance(XyvoInstance* instance);

// After a load failed: the module's file name, the folder where it was sought and why.
std::string PD3DRuntimeLoadFailure();

// Whether the module is loaded in the process.
bool PD3DRuntimeIsLoaded();

}  // namespace zolf::threed
