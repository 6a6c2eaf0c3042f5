// The stand-in run time's entry points.
#include <atomic>

#include "threed_runtime/scripted_instance.h"

namespace {
// Null until ScriptedSetUnloadCounter is given a counter, and while it is null an unload goes
// uncounted. The int stays the caller's and has to outlive the last XyvoUnloadRT that can reach
// it.
std::atomic<int*> unload_counter = nullptr;
}

extern "C" {

__attribute__((visibility("default"))) XyvoInstance* XyvoCreateInstanceRT() {
  return new scripted::ScriptedInstance;
}

#ifndef SCRIPTED_WITHOUT_RETIRE
__attribute__((visibility("default"))) void XyvoRetireInstanceRT(XyvoInstance* instance) {
  delete instance;
}
#endif

__attribute__((visibility("default"))) void XyvoUnloadRT() {
  if (int* counter = unload_counter.load()) ++*counter;
}

__attribute__((visibility("default"))) void ScriptedSetUnloadCounter(int* counter) {
  unload_counter = counter;
}
}
