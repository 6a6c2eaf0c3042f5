#include "startup/optional_modules.h"

#include <mutex>

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf::startup {
namespace {

using platform::Module;

constexpr char kOstrelFile[] = "libOstrel.so";
constexpr char kPlexanFile[] = "libPlexan.so";

Immortal<Module> ostrel;
Immortal<Module> plexan;
std::mutex plexan_lock;

Module LoadSibling(const char* name) {
  return Module((platform::OwnModuleFolder() + '/' + name).c_str());
}

void Stop(Module& module, const char* entry) {
  if (const auto stop = module.Find<void (*)()>(entry)) stop();
  module = {};
}

}  // namespace

KSErrorCode ZolfLoadOstrel(void* base_client) {
  Module module = LoadSibling(kOstrelFile);
  const auto start = module.Find<int32_t (*)(void*)>("Ostrel_Initialize");
  if (!start) return kNoError;
  *ostrel = std::move(module);
  return start(base_client) ? kNoError : kErrInternal;
}

void ZolfUnloadOstrel() { Stop(*ostrel, "Ostrel_Terminate"); }

uint32_t ZolfLoadPlexan(void* first, void* second) {
  const std::lock_guard lock(plexan_lock);
  if (!*plexan) *plexan = Module::IfLoaded(kPlexanFile);
  if (!*plexan) *plexan = LoadSibling(kPlexanFile);
  const auto start = plexan->Find<uint32_t (*)(void*, void*)>("PlexanInitialize");
  return start ? start(first, second) : 0;
}

void ZolfUnloadPlexan() {
  const std::lock_guard lock(plexan_lock);
  Stop(*plexan, "PlexanTerminate");
}

}  // namespace zolf::startup
