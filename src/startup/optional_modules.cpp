#include "startup/optional_modules.h"

#include "platform/file.h"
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

void Stop(Module& module, const char* entry) {
  if (const auto stop = module.Find<void (*)()>(entry)) stop();
  module = {};
}

}  // namespace

KSErrorCode ZolfLoadOstrelFrom(const std::string& folder, void* base_client) {
  const std::string path = folder + '/' + kOstrelFile;
  // Few hosts install the companion; asking the system first spares the others a failed load.
  if (!platform::NameExists(path.c_str())) return kNoError;
  Module module(path.c_str());
  const auto start = module.Find<int32_t (*)(void*)>("Ostrel_Initialize");
  if (!start) return kNoError;
  // A module that refuses to start is let go without being told to stop.
  if (!start(base_client)) return kErrInternal;
  Ostrel() = std::move(module);
  return kNoError;
}

KSErrorCode ZolfLoadOstrel(void* base_client) {
  return ZolfLoadOstrelFrom(platform::OwnModuleFolder(), base_client);
}

void ZolfUnloadOstrel() { Stop(Ostrel(), "Ostrel_Terminate"); }

}  // namespace zolf::startup
