#include "startup/optional_modules.h"

#include "platform/module.h"
#include "runtime/immortal.h"

namespace zolf::startup {
namespace {

using platform::Module;

constexpr char kOstrelFile[] = "libOstrel.so";

// Made on first use, so that loading the library runs none of this file's code.
Module& Ostrel() {
  static Immortal<Module> ostrel;
  return *ostrel;
}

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
  Ostrel() = std::move(module);
  return start(base_client) ? kNoError : kErrInternal;
}

void ZolfUnloadOstrel() { Stop(Ostrel(), "Ostrel_Terminate"); }

}  // namespace zolf::startup
