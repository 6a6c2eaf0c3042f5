#include "print/flattener_module.h"

#include <mutex>

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf::print {
namespace {

using platform::Module;

constexpr char kPlexanFile[] = "libPlexan.so";

struct Loaded {
  std::mutex lock;
  Module module;
  uint32_t (*start)(void*, void*) = nullptr;
  void (*stop)() = nullptr;
};
Immortal<Loaded> plexan;

}  // namespace

uint32_t ZolfLoadPlexan(void* client, void* tables) {
  Loaded& loaded = *plexan;
  const std::lock_guard hold(loaded.lock);
  if (!loaded.module) loaded.module = Module::IfLoaded(kPlexanFile);
  if (!loaded.module) {
    loaded.module = Module((platform::OwnModuleFolder() + '/' + kPlexanFile).c_str());
  }
  if (!loaded.start)
    loaded.start = loaded.module.Find<uint32_t (*)(void*, void*)>("PlexanInitialize");
  return loaded.start ? loaded.start(client, tables) : 0;
}

void ZolfUnloadPlexan() {
  Loaded& loaded = *plexan;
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
