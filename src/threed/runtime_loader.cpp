/*
 * Keeps one process-wide record of the loaded module behind a mutex and calls the module through
 * the function pointers found in it. A thread loads with a flag it owns, creates and retires
 * instances, and at the end unloads with the same flag. The record changes only under the lock,
 * while the instance calls copy a pointer under it and run after letting it go.
 */
#include "threed/runtime_loader.h"

#include <mutex>
#include <string>

#include "platform/module.h"
#include "runtime/immortal.h"
#include "runtime/limits.h"

namespace zolf::threed {
namespace {

// The module is the process's, its users are threads. Each thread that loaded it counts once,
// so that one thread's shut-down cannot free the code under another's live instances.
struct LoadedRuntime {
  std::mutex lock;
  platform::Module module;
  XyvoCreateInstanceProc create = nullptr;
  XyvoRetireInstanceProc retire = nullptr;
  // Optional: stays null when the module has no such entry, and unloading then skips the call.
  XyvoUnloadProc unload = nullptr;
  uint32_t users = 0;
  std::string failure;  // why the last load failed
};

// Made on first use, so that loading the library runs none of this file's code.
LoadedRuntime& Runtime() {
  static Immortal<LoadedRuntime> runtime;
  return *runtime;
}

std::string RuntimePath(const char* folder) {
  std::string path = folder ? std::string(folder) : platform::OwnModuleFolder();
  if (path.empty() || path.size() > limits::kRuntimeFolderBytes) return {};
  // One trailing slash goes, so "/opt/" and "/opt" give the same path, and "/" becomes empty and
  // yields a file in the root.
  if (path.back() == '/') path.pop_back();
  return path + '/' + kRuntimeFile;
}

// The caller holds the lock. A module already loaded wins, whatever `folder` says. The record's
// pointers and module are set only after the last check that can fail, so a failed load changes
// nothing but `failure`.
bool LoadLocked(LoadedRuntime& loaded, const char* folder) {
  if (loaded.module) return true;
  const std::string path = RuntimePath(folder);
  const std::string sought = folder ? folder : platform::OwnModuleFolder();
  const auto fail = [&](std::string_view reason) {
    loaded.failure = platform::DescribeModuleFailure(kRuntimeFile, {sought}, reason);
    return false;
  };
  if (path.empty()) return fail("the folder's name is empty or too long");
  std::string reason;
  platform::Module module(path.c_str(), reason);
  if (!module) return fail(reason);
  const auto create = module.Find<XyvoCreateInstanceProc>(kXyvoCreateInstanceEntry);
  const auto retire = module.Find<XyvoRetireInstanceProc>(kXyvoRetireInstanceEntry);
  // The module goes with `module`.
  if (!create) return fail(std::string("it has no entry point ") + kXyvoCreateInstanceEntry);
  if (!retire) return fail(std::string("it has no entry point ") + kXyvoRetireInstanceEntry);
  loaded.unload = module.Find<XyvoUnloadProc>(kXyvoUnloadEntry);
  loaded.create = create;
  loaded.retire = retire;
  loaded.module = std::move(module);
  return true;
}

}  // namespace

bool PD3DLoadRuntimeForThread(bool& thread_counted, const char* folder) {
  LoadedRuntime& loaded = Runtime();
  const std::lock_guard hold(loaded.lock);
  if (!LoadLocked(loaded, folder)) return false;
  if (!thread_counted) {
    thread_counted = true;
    ++loaded.users;
  }
  return true;
}

void PD3DUnloadRuntimeForThread(bool& thread_counted) {
  if (!thread_counted) return;
  thread_counted = false;
  LoadedRuntime& loaded = Runtime();
  const std::lock_guard hold(loaded.lock);
  // With two users the first call leaves 1 and returns; the second reaches 0 and goes on to
  // unload. The test for 0 keeps the unsigned count from wrapping.
  if (loaded.users == 0 || --loaded.users > 0) return;
  // Must come before the module is released, since this function's code lives in it.
  if (loaded.unload) loaded.unload();
  loaded.create = nullptr;
  loaded.retire = nullptr;
  loaded.unload = nullptr;
  loaded.module = {};
}

XyvoInstance* PD3DCreateRuntimeInstance() {
  LoadedRuntime& loaded = Runtime();
  XyvoCreateInstanceProc create;
  {
    // Held only to copy the pointer, so a long creation does not block other threads. The calling
    // thread must stay a counted user until the call returns, or the code could be unloaded under
    // it.
    const std::lock_guard hold(loaded.lock);
    create = loaded.create;
  }
  return create ? create() : nullptr;
}

void PD3DRetireRuntimeInstance(XyvoInstance* instance) {
  if (!instance) return;
  LoadedRuntime& loaded = Runtime();
  XyvoRetireInstanceProc retire;
  {
    const std::lock_guard hold(loaded.lock);
    retire = loaded.retire;
  }
  if (retire) retire(instance);
}

std::string PD3DRuntimeLoadFailure() {
  LoadedRuntime& loaded = Runtime();
  const std::lock_guard hold(loaded.lock);
  return loaded.failure;
}

bool PD3DRuntimeIsLoaded() {
  LoadedRuntime& loaded = Runtime();
  const std::lock_guard hold(loaded.lock);
  return static_cast<bool>(loaded.module);
}

}  // namespace zolf::threed
