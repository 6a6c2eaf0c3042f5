#include "print/flattener_module.h"

#include <mutex>
#include <string>

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf::print {
namespace {

using platform::Module;

constexpr char kPlexanFile[] = "libPlexan.so";
constexpr char kStartEntry[] = "PlexanInitialize";
constexpr char kLoadedModules[] = "the modules already loaded";

struct Loaded {
  std::mutex lock;
  Module module;
  uint32_t (*start)(void*, void*) = nullptr;
  void (*stop)() = nullptr;
  std::string failure;  // why the last load gave 0
};
// Made on first use, so that loading the library runs none of this file's code.
Loaded& Plexan() {
  static Immortal<Loaded> plexan;
  return *plexan;
}

}  // namespace

uint32_t ZolfLoadPlexan(void* client, void* tables) {
  Loaded& loaded = Plexan();
  const std::lock_guard hold(loaded.lock);
  const std::string folder = platform::OwnModuleFolder();
  std::string reason;
  if (!loaded.module) loaded.module = Module::IfLoaded(kPlexanFile);
  if (!loaded.module) loaded.module = Module((folder + '/' + kPlexanFile).c_str(), reason);
  if (!loaded.start) loaded.start = loaded.module.Find<uint32_t (*)(void*, void*)>(kStartEntry);
  const uint32_t started = loaded.start ? loaded.start(client, tables) : 0;
  if (started == 0) {
    if (reason.empty()) {
      reason = loaded.start ? std::string(kStartEntry) + " refused to start"
                            : std::string("it has no entry point ") + kStartEntry;
    }
    loaded.failure = platform::DescribeModuleFailure(kPlexanFile, {kLoadedModules, folder}, reason);
  }
  return started;
}

std::string PlexanLoadFailure() {
  Loaded& loaded = Plexan();
  const std::lock_guard hold(loaded.lock);
  return loaded.failure;
}

void ZolfUnloadPlexan() {
  Loaded& loaded = Plexan();
  const std::lock_guard hold(loaded.lock);
  if (loaded.module && !loaded.stop)
    loaded.stop = loaded.module.Find<void (*)()>("PlexanTerminate");
  if (!loaded.stop) return;
  loaded.stop();
  loaded.module = {};
  loaded.start = nullptr;
  loaded.stop = nullptr;
}

}  // namespace zolf::print
